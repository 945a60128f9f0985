// The skeleton picture rendered offscreen: the lit joint's colour where the
// fitting puts it, in every view and after a resize; the joint's name as its
// tool tip; and the note lines under the picture.

#include "app/skeleton_view.h"
#include "support/model_builder.h"

#include <QAbstractButton>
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
