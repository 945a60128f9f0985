/*
 * Drives the compare tab of a shown main window with two folders in its entries and checks what
 * the widgets show afterwards. A run starts from the compare button and goes through the window's
 * guard, so a test waits for the guard to go idle before it reads results. A finished folder run
 * fills the panel's table of pairs. Opening a pair puts the results group in the panel's place,
 * and the back button reverses that. File choices and messages go through the prompt recorder,
 * which the tests load beforehand or read afterwards.
 */
#include "app/compare_tab.h"
#include "app/folder_compare_panel.h"
#include "app/main_window.h"
#include "app_fixture.h"
#include "compare/folder_fixtures.h"
#include "presentation/folder_comparison.h"
#include "window_checks.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
using testing_support::column_texts;
using testing_support::headings;
using testing_support::IsolatedSettings;
using testing_support::PromptRecorder;
using testing_support::read_bytes;
using testing_support::text_of;

// Members are built in declaration order and destroyed in reverse, so the settings and the prompt
// recorder exist before the window and outlive it.
class FolderCompareTabTest : public ::testing::Test {
protected:
    // The tab at index 1 has to be current before a test starts: isVisible() is false for a widget
    // on a hidden page, and many checks here depend on it.
    void SetUp() override {
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        window_.tabs()->setCurrentIndex(1);
    }

    DiffGuiApp* tab() { return window_.compare_tab(); }
    FolderComparePanel* panel() { return tab()->folder_panel(); }

    // Clicks the real button, then blocks until the guard is idle, so callers read a finished run.
    // Tests that need to act during a run, or expect a refusal, press the button themselves.
    void compare(const fs::path& old_path, const fs::path& new_path) {
        tab()->old_entry()->setText(text_of(old_path));
        tab()->new_entry()->setText(text_of(new_path));
        QTest::mouseClick(tab()->compare_button(), Qt::LeftButton);
        ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
    }

    // visualRect() gives viewport coordinates, so the events go to the viewport and not to the
    // table. The plain click comes first so that the view has already seen a press on that cell
    // when the double click arrives.
    void double_click_row(int row) {
        QTableView* table = panel()->pairs_table();
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

    korvel::testing::ModelFolders folders_;
    IsolatedSettings settings_;
    PromptRecorder prompts_;
    MainWindow window_;
};

TEST_F(FolderCompareTabTest, ShowsThePairsChangedFirstWithTheRollup) {
    compare(folders_.old_folder(), folders_.new_folder());
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_FALSE(tab()->results_group()->isVisible());
    EXPECT_FALSE(panel()->status_label()->isVisible());
    // The counts add up to the nine models in the footer: 2 + 1 + 1 + 3 + 2.
    EXPECT_EQ(panel()->rollup_label()->text(),
              QStringLiteral("2 changed \u00b7 1 added \u00b7 1 removed \u00b7 3 unchanged \u00b7 2 unreadable"));
    QTableView* table = panel()->pairs_table();
    EXPECT_EQ(headings(table).mid(0, 3),
              (QStringList{QStringLiteral("Model"), QStringLiteral("State"), QStringLiteral("Bones")}));
    const QStringList states = column_texts(table, 1);
    EXPECT_EQ(states.first(), QStringLiteral("changed"));
    EXPECT_EQ(states.last(), QStringLiteral("unchanged"));
    EXPECT_EQ(column_texts(table, 0).first(), QStringLiteral("bone_renamed.mdl"));
    // A renamed bone counts as one added and one removed; the minus is U+2212, not a hyphen.
    EXPECT_EQ(column_texts(table, 2).first(), QStringLiteral("+1 \u22121"));
    EXPECT_EQ(panel()->footer_label()->text(), QStringLiteral("9 shown / 9 models"));
    EXPECT_TRUE(panel()->export_button()->isEnabled());
}

TEST_F(FolderCompareTabTest, DoubleClickOpensAPairAndBackReturnsToTheFolder) {
    compare(folders_.old_folder(), folders_.new_folder());
    // Row 0 is bone_renamed.mdl, as changed pairs are listed first.
    double_click_row(0);
    ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_TRUE(tab()->results_group()->isVisible());
    EXPECT_TRUE(tab()->back_to_folder_button()->isVisible());
    ASSERT_TRUE(tab()->report());
    EXPECT_EQ(tab()->report()->old_path, folders_.old_folder() / "bone_renamed.mdl");
    EXPECT_EQ(tab()->old_name_label()->text(), QStringLiteral("bone_renamed.mdl"));
    EXPECT_TRUE(tab()->export_button()->isEnabled());
    // The entries still name the folders.
    EXPECT_EQ(tab()->old_entry()->text(), text_of(folders_.old_folder()));

    QTest::mouseClick(tab()->back_to_folder_button(), Qt::LeftButton);
    // Nothing waits for the guard after the click, so the nine rows must come from the result
    // already held, not from a new run.
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_FALSE(tab()->results_group()->isVisible());
    EXPECT_FALSE(tab()->back_to_folder_button()->isVisible());
    EXPECT_EQ(panel()->pairs_table()->model()->rowCount(), 9);
}

TEST_F(FolderCompareTabTest, EnterOpensTheSelectedPairButNotAnAddedOne) {
    compare(folders_.old_folder(), folders_.new_folder());
    QTableView* table = panel()->pairs_table();
    // The row is looked up by its state; an added model has no old side to compare with, so
    // neither the button nor Enter may open it.
    const int added = static_cast<int>(column_texts(table, 1).indexOf(QStringLiteral("added")));
    table->selectRow(added);
    EXPECT_FALSE(panel()->open_button()->isEnabled());
    QTest::keyClick(table, Qt::Key_Return);
    // Checked straight after the key press, without a wait, since waiting would hide a run that
    // had wrongly started.
    EXPECT_FALSE(window_.guard().running());
    EXPECT_TRUE(panel()->isVisible());

    table->selectRow(1);
    EXPECT_TRUE(panel()->open_button()->isEnabled());
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Return);
    ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
    EXPECT_TRUE(tab()->results_group()->isVisible());
    EXPECT_TRUE(tab()->back_to_folder_button()->isVisible());
}

TEST_F(FolderCompareTabTest, SearchesAndSortsThePairs) {
    compare(folders_.old_folder(), folders_.new_folder());
    // Neither expected file name contains this word, so the match has to come from something other
    // than the model's name.
    panel()->search()->setText(QStringLiteral("unreadable"));
    EXPECT_EQ(column_texts(panel()->pairs_table(), 0),
              (QStringList{QStringLiteral("short.mdl"), QStringLiteral("tables_cut.mdl")}));
    EXPECT_EQ(panel()->footer_label()->text(), QStringLiteral("2 shown / 9 models"));
    // Brings all nine rows back; with the filter still on, added.mdl could not be first.
    panel()->search()->clear();
    QHeaderView* header = panel()->pairs_table()->horizontalHeader();
    // Section positions are relative to the header's viewport, so the click goes there, 5 pixels
    // into the first column. One click sorts ascending, which moves added.mdl ahead of
    // bone_renamed.mdl.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    EXPECT_EQ(column_texts(panel()->pairs_table(), 0).first(), QStringLiteral("added.mdl"));
}

TEST_F(FolderCompareTabTest, CancelStopsTheRunAndLeavesNoResult) {
    // Enough pairs that the run is still going when Cancel is pressed.
    const korvel::testing::TempDir dir;
    const std::string model = korvel::testing::compared_model_bytes(korvel::testing::small_character());
    korvel::testing::ComparedModel other = korvel::testing::small_character();
    // Dropping the attachments makes the new side of each pair differ from the old one.
    other.attachments.clear();
    const std::string changed = korvel::testing::compared_model_bytes(other);
    for (int i = 0; i < 400; ++i) {
        const std::string name = "pack/m" + std::to_string(i) + ".mdl";
        dir.file("old/" + name, model);
        dir.file("new/" + name, changed);
    }
    tab()->old_entry()->setText(text_of(dir.path() / "old"));
    tab()->new_entry()->setText(text_of(dir.path() / "new"));
    // compare() can't be used here: it returns only when the run is over, too late to press
    // Cancel.
    QTest::mouseClick(tab()->compare_button(), Qt::LeftButton);
    EXPECT_TRUE(panel()->cancel_button()->isVisible());
    QTest::mouseClick(panel()->cancel_button(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
    EXPECT_EQ(panel()->status_label()->text(), QStringLiteral("Comparison cancelled"));
    EXPECT_TRUE(panel()->status_label()->isVisible());
    EXPECT_FALSE(panel()->cancel_button()->isVisible());
    // Pairs finished before the cancel are dropped too: no comparison is kept, nothing can be
    // exported and the table is empty.
    EXPECT_FALSE(panel()->comparison());
    EXPECT_FALSE(panel()->export_button()->isEnabled());
    EXPECT_EQ(panel()->pairs_table()->model()->rowCount(), 0);
    EXPECT_TRUE(prompts_.messages.empty());
    // A new run afterwards completes.
    compare(folders_.old_folder(), folders_.new_folder());
    EXPECT_FALSE(panel()->status_label()->isVisible());
    EXPECT_EQ(panel()->pairs_table()->model()->rowCount(), 9);
}

TEST_F(FolderCompareTabTest, AFolderBesideAFileIsRefusedWithOneMessage) {
    tab()->old_entry()->setText(text_of(folders_.old_folder()));
    tab()->new_entry()->setText(text_of(folders_.new_folder() / "same.mdl"));
    QTest::mouseClick(tab()->compare_button(), Qt::LeftButton);
    ASSERT_EQ(prompts_.messages.size(), 1U);
    EXPECT_TRUE(
        prompts_.messages.back().text.startsWith(QStringLiteral("Old Model is a folder but New Model is not:")));
    // The refusal comes within the click itself, before a run starts, so there is nothing to wait
    // for.
    EXPECT_FALSE(window_.guard().running());
    EXPECT_FALSE(panel()->isVisible());
}

TEST_F(FolderCompareTabTest, FolderButtonsFillTheEntries) {
    // One answer for each dialog, used in order: the old row takes the path, the new row the empty
    // one.
    prompts_.files = {QStringLiteral("/packs/old"), QString()};
    QTest::mouseClick(tab()->old_row().choose_folder, Qt::LeftButton);
    EXPECT_EQ(tab()->old_entry()->text(), QDir::toNativeSeparators(QStringLiteral("/packs/old")));
    QTest::mouseClick(tab()->new_row().choose_folder, Qt::LeftButton);  // cancelled
    EXPECT_EQ(tab()->new_entry()->text(), QString());
    EXPECT_EQ(tab()->old_row().choose_folder->accessibleName(), QStringLiteral("Folder\u2026"));
}

TEST_F(FolderCompareTabTest, ExportsTheJsonOrTheText) {
    compare(folders_.old_folder(), folders_.new_folder());
    const korvel::testing::TempDir out;
    // The upper-case extension checks that the format is chosen without regard to case.
    const fs::path json = out.path() / "pack.JSON";
    const fs::path text = out.path() / "pack.txt";
    // Each export click takes the next path, so the first writes JSON and the second text.
    prompts_.files = {text_of(json), text_of(text)};
    QTest::mouseClick(panel()->export_button(), Qt::LeftButton);
    QTest::mouseClick(panel()->export_button(), Qt::LeftButton);
    const compare::FolderComparison& comparison = *panel()->comparison();
    EXPECT_EQ(read_bytes(json), common::to_json_text(presentation::folder_comparison_to_json(comparison)));
    EXPECT_EQ(read_bytes(text), presentation::format_folder_comparison_text(comparison));
    EXPECT_EQ(prompts_.messages.back().text, QStringLiteral("Exported: ") + text_of(text));
}

TEST_F(FolderCompareTabTest, EveryNewControlIsNamedForScreenReaders) {
    compare(folders_.old_folder(), folders_.new_folder());
    for (const QWidget* widget : panel()->findChildren<QWidget*>()) {
        // Asks about visibility relative to the panel, which leaves out controls hidden at this
        // point, such as the cancel button after a run.
        if (!widget->isVisibleTo(panel())) {
            continue;
        }
        if (const auto* push = qobject_cast<const QPushButton*>(widget)) {
            EXPECT_EQ(push->accessibleName(), push->text());
        } else if (qobject_cast<const QLineEdit*>(widget) != nullptr ||
                   qobject_cast<const QTableView*>(widget) != nullptr ||
                   qobject_cast<const QProgressBar*>(widget) != nullptr) {
            // These widgets have no caption to compare with, so a name only has to be present.
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
        }
    }
    EXPECT_EQ(panel()->search()->accessibleName(), QStringLiteral("Search models:"));
    EXPECT_EQ(testing_support::labels_not_named_by_their_text(window_), QStringList());
}

}  // namespace
}  // namespace korvel::app
