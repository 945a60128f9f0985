// The skeleton picture in the Scan Models tab: beside a single model's
// controls table at the default window size without squeezing it, hidden
// when the window is too narrow, lighting the selected bone control; and in
// the control Details dialog with its list of models.

#include "app/control_skeleton.h"
#include "app/main_window.h"
#include "app/scan_tab.h"
#include "app/skeleton_view.h"
#include "app_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
namespace kt = korvel::testing;
namespace pres = korvel::presentation;
using testing_support::column_texts;
using testing_support::IsolatedSettings;
using testing_support::PromptRecorder;
using testing_support::text_of;

// pelvis, spine 20 above it, an arm to the side; one flex control "smile".
std::string posed_character(float arm_x) {
    kt::ModelSpec blueprint;
    blueprint.bones = {kt::BoneSpec{.name = "pelvis"}, kt::BoneSpec{.name = "spine", .parent = 0, .pos = {0, 0, 20}},
                       kt::BoneSpec{.name = "Box01", .parent = 1, .pos = {arm_x, 3, -2}}};
    kt::FlexControllerSpec controller;
    controller.name = "smile";
    blueprint.flexcontrollers.push_back(controller);
    kt::FlexUISpec ui;
    ui.name = "smile";
    ui.controller0 = 0;
    blueprint.flexcontrollerui.push_back(ui);
    return kt::build_model(blueprint);
}

QColor role_colour(pres::BoneRole role) { return QColor(QString::fromLatin1(pres::joint_colour(role).data())); }

QColor colour_at(SkeletonCanvas* canvas, QPointF place) {
    const QImage image = canvas->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor((place * ratio).toPoint());
}

class ControlSkeletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        kt::write_file(models_.path() / "one" / "prop.mdl", posed_character(10));
        kt::write_file(models_.path() / "two" / "a.mdl", posed_character(10));
        kt::write_file(models_.path() / "two" / "b.mdl", posed_character(-10));
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    ScanGuiApp* tab() { return window_.scan_tab(); }

    void scan(const fs::path& target) {
        tab()->target_entry()->setText(text_of(target));
        QTest::mouseClick(tab()->scan_button(), Qt::LeftButton);
        ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
        QApplication::processEvents();
    }

    void select(const QString& control) {
        QTableView* table = tab()->controls_panel()->table;
        const auto row = column_texts(table, 0).indexOf(control);
        ASSERT_GE(row, 0);
        table->selectRow(static_cast<int>(row));
    }

    kt::TempDir models_;
    IsolatedSettings settings_;
    PromptRecorder prompts_;
    MainWindow window_;
};

TEST_F(ControlSkeletonTest, SingleModelViewShowsTheSkeletonBesideTheTableAndLightsTheSelectedBone) {
    scan(models_.path() / "one" / "prop.mdl");
    auto* view = tab()->results_body()->findChild<SkeletonView*>();
    ASSERT_NE(view, nullptr);
    QTableView* table = tab()->controls_panel()->table;
    // At the default window size both show, the table at least as wide as
    // its columns and the picture to its right.
    EXPECT_EQ(window_.size(), QSize(1080, 760));
    EXPECT_TRUE(view->isVisible());
    EXPECT_GE(view->width(), SKELETON_MIN_WIDTH);
    EXPECT_GE(table->width(), 190 + 55);
    EXPECT_GT(view->mapTo(&window_, QPoint(0, 0)).x(), table->mapTo(&window_, QPoint(table->width(), 0)).x());

    select(QStringLiteral("Box01"));
    SkeletonCanvas* canvas = view->canvas();
    EXPECT_EQ(colour_at(canvas, *canvas->joint_place(2)), role_colour(pres::BoneRole::lit));
    EXPECT_EQ(colour_at(canvas, *canvas->joint_place(0)), role_colour(pres::BoneRole::chain));
    EXPECT_TRUE(view->note()->isHidden());

    select(QStringLiteral("smile"));
    EXPECT_EQ(colour_at(canvas, *canvas->joint_place(2)), role_colour(pres::BoneRole::plain));
    EXPECT_EQ(view->note()->text(), QStringLiteral("A flex control has no bone: nothing is lit."));

    // A search that leaves no row selected puts the picture back unlit.
    select(QStringLiteral("Box01"));
    tab()->controls_panel()->search->setText(QStringLiteral("spi"));
    EXPECT_EQ(colour_at(canvas, *canvas->joint_place(2)), role_colour(pres::BoneRole::plain));
    tab()->controls_panel()->search->clear();

    // The table never gets narrower than its columns: the picture takes
    // only what they leave, and hides when that is too little.
    for (const int width : {1400, 860}) {
        window_.resize(width, 760);
        QApplication::processEvents();
        EXPECT_TRUE(view->isVisible()) << width;
        EXPECT_GE(table->width(), 190 + 55 + 2 * table->frameWidth()) << width;
    }
    ControlsPanel* panel = tab()->controls_panel();
    panel->resize(420, panel->height());
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(table->width(), 420);
}

TEST_F(ControlSkeletonTest, WithAMasterThePictureStillFitsAtTheDefaultSize) {
    kt::write_file(models_.path() / "master.txt",
                   "groupFile\n{\n\t\"Body\"\n\t{\n\t\t\"control\"\t\t\"spine\"\n\t}\n}\n");
    tab()->master_check()->setChecked(true);
    tab()->master_entry()->setText(text_of(models_.path() / "master.txt"));
    scan(models_.path() / "one" / "prop.mdl");
    auto* view = tab()->results_body()->findChild<SkeletonView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_GE(tab()->controls_panel()->table->width(), 190 + 55 + 300);
}

TEST_F(ControlSkeletonTest, DetailsDialogDrawsTheFirstModelAndAnotherPicked) {
    scan(models_.path() / "two");
    select(QStringLiteral("Box01"));
    QTest::mouseClick(tab()->controls_panel()->details, Qt::LeftButton);
    QDialog* dialog = nullptr;
    for (QDialog* candidate : window_.findChildren<QDialog*>()) {
        if (candidate->windowTitle() == QStringLiteral("Details -- Box01")) {
            dialog = candidate;
        }
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size(), QSize(1020, 380));
    // The models are listed within the scanned folder, each whole in its tool tip.
    auto* models = testing_support::find_named<QTableView>(dialog, QStringLiteral("Models"));
    ASSERT_NE(models, nullptr);
    const QAbstractItemModel* listed = models->model();
    ASSERT_EQ(listed->rowCount(), 2);
    EXPECT_EQ(listed->index(0, 0).data().toString(), QStringLiteral("a.mdl"));
    EXPECT_EQ(listed->index(0, 0).data(Qt::ToolTipRole).toString(), text_of(models_.path() / "two" / "a.mdl"));
    EXPECT_EQ(models->currentIndex().row(), 0);
    EXPECT_EQ(models->textElideMode(), Qt::ElideMiddle);
    auto* view = dialog->findChild<SkeletonView*>();
    ASSERT_NE(view, nullptr);
    SkeletonCanvas* canvas = view->canvas();
    const QPointF first = *canvas->joint_place(2);
    EXPECT_EQ(colour_at(canvas, first), role_colour(pres::BoneRole::lit));
    EXPECT_GT(first.x(), canvas->joint_place(1)->x());  // a.mdl's arm is to the right

    // The search keeps the paths holding its text; picking one draws it.
    auto* search = testing_support::find_named<QLineEdit>(dialog, QStringLiteral("Search models:"));
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search, QStringLiteral("B.M"));
    ASSERT_EQ(listed->rowCount(), 1);
    EXPECT_EQ(listed->index(0, 0).data().toString(), QStringLiteral("b.mdl"));
    models->setCurrentIndex(listed->index(0, 0));
    const QPointF second = *canvas->joint_place(2);
    EXPECT_LT(second.x(), canvas->joint_place(1)->x());  // b.mdl's is to the left
    EXPECT_EQ(colour_at(canvas, second), role_colour(pres::BoneRole::lit));
    dialog->close();
}

}  // namespace
}  // namespace korvel::app
