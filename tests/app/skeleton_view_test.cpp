// The skeleton picture rendered offscreen: the lit joint's colour where the
// fitting puts it, in every view and after a resize; the lit bone's own
// segments; a skeleton standing along y shown standing; the joint's name as
// its tool tip; the note lines under the picture; and what a screen reader
// gets of the picture and the note.

#include "app/skeleton_view.h"
#include "support/model_builder.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cmath>

namespace korvel::app {
namespace {

namespace pres = korvel::presentation;
using korvel::testing::BoneSpec;
using korvel::testing::ModelSpec;

std::shared_ptr<const pres::LoadedSkeleton> loaded(const korvel::testing::TempDir& dir, const ModelSpec& blueprint) {
    return std::make_shared<const pres::LoadedSkeleton>(
        pres::load_skeleton(dir.file("m.mdl", korvel::testing::build_model(blueprint))));
}

// pelvis at the origin; spine 20 above; arm_L and arm_R to either side of
// the spine's top and apart along y, so that no joint hides another in any
// view. Seen from the front the figure is 20 by 20.
ModelSpec small_character() {
    ModelSpec blueprint;
    blueprint.bones = {BoneSpec{.name = "pelvis"}, BoneSpec{.name = "spine", .parent = 0, .pos = {0, 0, 20}},
                       BoneSpec{.name = "arm_L", .parent = 1, .pos = {10, 6, -2}},
                       BoneSpec{.name = "arm_R", .parent = 1, .pos = {-10, -5, -2}}};
    return blueprint;
}

QColor colour_at(SkeletonCanvas* canvas, QPointF place) {
    const QImage image = canvas->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(
        QPoint(static_cast<int>(std::lround(place.x() * ratio)), static_cast<int>(std::lround(place.y() * ratio))));
}

class SkeletonViewTest : public ::testing::Test {
protected:
    korvel::testing::TempDir dir_;
    SkeletonView view_{nullptr};

    void SetUp() override {
        view_.resize(300, 400);
        view_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }
};

TEST_F(SkeletonViewTest, TheLitJointIsPaintedWhereTheFittingPutsIt) {
    view_.show_model(loaded(dir_, small_character()));
    view_.show_control(std::make_pair(std::string("arm_L"), std::string("Bone")));
    SkeletonCanvas* canvas = view_.canvas();
    const QColor lit(QString::fromLatin1(pres::joint_colour(pres::BoneRole::lit).data()));
    const QColor muted(QString::fromLatin1(pres::joint_colour(pres::BoneRole::muted).data()));
    for (const pres::SkeletonView shown : pres::SKELETON_VIEWS) {
        SCOPED_TRACE(std::string(pres::skeleton_view_name(shown)));
        QTest::mouseClick(view_.view_button(shown), Qt::LeftButton);
        EXPECT_EQ(canvas->view(), shown);
        const std::optional<QPointF> place = canvas->joint_place(2);
        ASSERT_TRUE(place.has_value());
        EXPECT_EQ(colour_at(canvas, *place), lit);
        // The other arm is neither lit nor on the chain.
        EXPECT_EQ(colour_at(canvas, *canvas->joint_place(3)), muted);
    }
    // Front view, x across and z up: arm_L right of arm_R, the spine's top
    // above the pelvis, one scale on both axes, the square figure filling
    // the smaller side inside the margin, centred.
    QTest::mouseClick(view_.view_button(pres::SkeletonView::front), Qt::LeftButton);
    const auto expect_fitted = [canvas] {
        const double side = std::min(canvas->width(), canvas->height()) - 24.0;
        EXPECT_NEAR(canvas->joint_place(0)->y() - canvas->joint_place(1)->y(), side, 0.5);
        EXPECT_NEAR(canvas->joint_place(2)->x() - canvas->joint_place(3)->x(), side, 0.5);
        EXPECT_NEAR(canvas->joint_place(0)->x(), canvas->width() / 2.0, 0.5);
    };
    expect_fitted();

    // A resize fits the drawing again and keeps it lit.
    view_.resize(500, 300);
    QApplication::processEvents();
    expect_fitted();
    const QPointF moved = *canvas->joint_place(2);
    EXPECT_EQ(colour_at(canvas, moved), lit);
    EXPECT_TRUE(view_.note()->isHidden());
}

QPointF middle(QPointF a, QPointF b) { return (a + b) / 2.0; }

QColor line_colour_of(pres::BoneRole role) { return QColor(QString::fromLatin1(pres::line_colour(role).data())); }

TEST_F(SkeletonViewTest, TheLitBoneIsTheLineToItsChildrenNotTheOneFromItsParent) {
    // The spine lit: its lines up to the arms are lit; the line from the
    // pelvis up to the spine's joint is the chain.
    view_.show_model(loaded(dir_, small_character()));
    view_.show_control(std::make_pair(std::string("spine"), std::string("Bone")));
    SkeletonCanvas* canvas = view_.canvas();
    const QPointF pelvis = *canvas->joint_place(0);
    const QPointF spine = *canvas->joint_place(1);
    const QPointF arm_l = *canvas->joint_place(2);
    const QPointF arm_r = *canvas->joint_place(3);
    EXPECT_EQ(colour_at(canvas, middle(spine, arm_l)), line_colour_of(pres::BoneRole::lit));
    EXPECT_EQ(colour_at(canvas, middle(spine, arm_r)), line_colour_of(pres::BoneRole::lit));
    EXPECT_EQ(colour_at(canvas, middle(pelvis, spine)), line_colour_of(pres::BoneRole::chain));
}

// A figure modelled standing along y: feet, a head 60 above, a hand 20 in
// front of the head along z and 10 to the side.
ModelSpec standing_along_y() {
    ModelSpec blueprint;
    blueprint.bones = {BoneSpec{.name = "feet"}, BoneSpec{.name = "head", .parent = 0, .pos = {0, 60, 0}},
                       BoneSpec{.name = "hand", .parent = 1, .pos = {10, -20, 20}}};
    return blueprint;
}

TEST_F(SkeletonViewTest, ASkeletonStandingAlongYStandsInEveryViewButTheTop) {
    view_.show_model(loaded(dir_, standing_along_y()));
    view_.show_control(std::make_pair(std::string("hand"), std::string("Bone")));
    SkeletonCanvas* canvas = view_.canvas();
    const QString up_note = QStringLiteral("Model y is up (the longer of the skeleton's y and z extents).");
    EXPECT_FALSE(view_.up_axis()->isHidden());
    for (const pres::SkeletonView shown : {pres::SkeletonView::front, pres::SkeletonView::side}) {
        SCOPED_TRACE(std::string(pres::skeleton_view_name(shown)));
        QTest::mouseClick(view_.view_button(shown), Qt::LeftButton);
        // The head well above the feet, the hand between them.
        EXPECT_LT(canvas->joint_place(1)->y() + 100, canvas->joint_place(0)->y());
        EXPECT_GT(canvas->joint_place(2)->y(), canvas->joint_place(1)->y());
        EXPECT_LT(canvas->joint_place(2)->y(), canvas->joint_place(0)->y());
        EXPECT_EQ(view_.up_axis()->text(), up_note);
    }
    // Side view: z grows to the left, so the hand (z 20) is left of the head.
    EXPECT_LT(canvas->joint_place(2)->x(), canvas->joint_place(1)->x());
    EXPECT_EQ(view_.view_button(pres::SkeletonView::side)->toolTip(), QStringLiteral("z to the left, y up"));
    // Top view: looking down y, the feet under the head.
    QTest::mouseClick(view_.view_button(pres::SkeletonView::top), Qt::LeftButton);
    EXPECT_NEAR(canvas->joint_place(0)->y(), canvas->joint_place(1)->y(), 0.5);
    EXPECT_EQ(view_.up_axis()->text(), up_note);

    // A skeleton standing along z says so.
    view_.show_model(loaded(dir_, small_character()));
    EXPECT_EQ(view_.up_axis()->text(), QStringLiteral("Model z is up (the longer of the skeleton's y and z extents)."));
    EXPECT_EQ(view_.view_button(pres::SkeletonView::front)->toolTip(), QStringLiteral("x to the right, z up"));
}

QString accessible(QWidget* widget, QAccessible::Text text) {
    const QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(text) : QString();
}

TEST_F(SkeletonViewTest, AScreenReaderReadsThePictureAndTheNote) {
    ModelSpec damaged = standing_along_y();
    damaged.bones.push_back(BoneSpec{.name = "lost", .parent = 40});
    view_.show_model(loaded(dir_, damaged));
    SkeletonCanvas* canvas = view_.canvas();
    EXPECT_EQ(accessible(canvas, QAccessible::Name), QStringLiteral("Skeleton"));
    EXPECT_EQ(accessible(canvas, QAccessible::Description), QStringLiteral("m.mdl, front view, y up"));
    view_.show_control(std::make_pair(std::string("hand"), std::string("Bone")));
    QTest::mouseClick(view_.view_button(pres::SkeletonView::side), Qt::LeftButton);
    EXPECT_EQ(accessible(canvas, QAccessible::Description), QStringLiteral("m.mdl, side view, y up, lit: hand"));

    // The note is read as what it says.
    view_.show_control(std::make_pair(std::string("nose"), std::string("Bone")));
    const QString note = view_.note()->text();
    EXPECT_TRUE(note.endsWith(QStringLiteral("This model has no bone 'nose'."))) << note.toStdString();
    EXPECT_EQ(accessible(view_.note(), QAccessible::Name), note);
    EXPECT_EQ(accessible(canvas, QAccessible::Description), QStringLiteral("m.mdl, side view, y up"));
    EXPECT_EQ(accessible(view_.up_axis(), QAccessible::Name), view_.up_axis()->text());
}

TEST_F(SkeletonViewTest, AJointShowsItsBoneNameAsToolTip) {
    view_.show_model(loaded(dir_, small_character()));
    SkeletonCanvas* canvas = view_.canvas();
    const QPointF place = *canvas->joint_place(3);
    EXPECT_EQ(canvas->bone_at(place + QPointF(2, 2)), 3);
    EXPECT_EQ(canvas->bone_at(QPointF(2, 2)), std::nullopt);
    QHelpEvent help(QEvent::ToolTip, place.toPoint(), canvas->mapToGlobal(place.toPoint()));
    QApplication::sendEvent(canvas, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("arm_R"));
    QToolTip::hideText();
}

TEST_F(SkeletonViewTest, NotesSayWhatIsLeftOutAndWhatCannotBeLit) {
    ModelSpec damaged = small_character();
    damaged.bones.push_back(BoneSpec{.name = "lost", .parent = 40});
    view_.show_model(loaded(dir_, damaged));
    EXPECT_FALSE(view_.note()->isHidden());
    EXPECT_EQ(view_.note()->text(),
              QStringLiteral("1 bone left out: its position cannot be composed (a broken or looping parent chain)."));

    view_.show_control(std::make_pair(std::string("smile"), std::string("Flex")));
    EXPECT_TRUE(view_.note()->text().endsWith(QStringLiteral("\nA flex control has no bone: nothing is lit.")));
    const QColor plain(QString::fromLatin1(pres::joint_colour(pres::BoneRole::plain).data()));
    EXPECT_EQ(colour_at(view_.canvas(), *view_.canvas()->joint_place(2)), plain);

    view_.show_model(std::make_shared<const pres::LoadedSkeleton>(pres::load_skeleton(dir_.file("bad.mdl", "IDST"))));
    EXPECT_TRUE(view_.note()->text().startsWith(QStringLiteral("The skeleton cannot be drawn: ")));
    EXPECT_EQ(view_.canvas()->joint_place(0), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
