// The health check in the Scan Models tab: the Problems column and its
// filter, the problems dialog, a single model's problems, the Problems
// export and the content folders kept in the settings.

#include "app/health_view.h"
#include "app/main_window.h"
#include "app/scan_tab.h"
#include "app_fixture.h"
#include "support/health_fixtures.h"

#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
namespace kt = korvel::testing;
using testing_support::button;
using testing_support::column_texts;
using testing_support::headings;
using testing_support::IsolatedSettings;
using testing_support::PromptRecorder;
using testing_support::read_bytes;
using testing_support::text_of;

// Goes into the .mdl, .vvd and .dx90.vtx fixtures alike, so the problems counted below come from a
// missing file or material and not from checksums that differ.
constexpr std::int32_t CHECKSUM = 77;

// Holds one window and one small game folder for each test. Members are built in this order and
// destroyed in reverse: the isolated settings and the prompt recorder are in place before the
// window exists and outlive it.
class HealthViewTest : public ::testing::Test {
protected:
    // A failed ASSERT here is fatal to the set-up, so GoogleTest skips the test body instead of
    // running it against a half-built folder.
    void SetUp() override {
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        // A game folder: one sound model, one with two problems, one that is
        // no model at all.
        kt::CheckedModelSpec sound;
        sound.checksum = CHECKSUM;
        sound.textures = {"skin"};
        sound.bones = {"root"};  // a control, so that the results can be exported
        dir_.file("game/materials/skin.vmt", "VertexLitGeneric { }");
        dir_.file("game/models/good.mdl", kt::build_checked_model(sound));
        dir_.file("game/models/good.vvd", kt::vvd_bytes(CHECKSUM));
        dir_.file("game/models/good.dx90.vtx", kt::vtx_bytes(CHECKSUM));
        // Copied from the sound model, so it differs in two ways: the texture "hat" has no .vmt
        // under materials, and no bad.dx90.vtx is written. Those are the two problems the tests
        // count.
        kt::CheckedModelSpec bad = sound;
        bad.textures = {"skin", "hat"};
        dir_.file("game/models/bad.mdl", kt::build_checked_model(bad));
        dir_.file("game/models/bad.vvd", kt::vvd_bytes(CHECKSUM));
        // Plain text cannot be read as a model, so there is no count to show for it: its Problems
        // cell holds a dash, not 0.
        dir_.file("game/models/broken.mdl", "not a model");
    }

    ScanGuiApp* tab() { return window_.scan_tab(); }

    // Starts a scan through the real button and returns once the guard is idle again. A failed
    // ASSERT leaves just this helper, so callers check the panel pointer themselves before using
    // it.
    void scan(const fs::path& target) {
        tab()->target_entry()->setText(text_of(target));
        // With the box checked and no Master chosen, the request would be refused with a message
        // and no scan would start.
        tab()->master_check()->setChecked(false);
        QTest::mouseClick(tab()->scan_button(), Qt::LeftButton);
        ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
    }

    // Returns the first matching child dialog, or nullptr. It does not ask whether the dialog is
    // visible, so one that is closed but not yet deleted is still found.
    QDialog* problems_dialog() const {
        for (QDialog* candidate : window_.findChildren<QDialog*>()) {
            if (candidate->windowTitle().startsWith(QStringLiteral("Problems of"))) {
                return candidate;
            }
        }
        return nullptr;
    }

    IsolatedSettings settings_;
    PromptRecorder prompts_;
    MainWindow window_;
    kt::TempDir dir_;
};

TEST_F(HealthViewTest, TheModelsTableCountsProblemsSortsThemAsNumbersAndFiltersOnThem) {
    scan(dir_.path() / "game/models");
    ModelsPanel* models = tab()->models_panel();
    ASSERT_NE(models, nullptr);
    // Kept in a local so that it lives through the sorting and filtering below.
    const auto testers = testing_support::watch_table_models(*tab());
    const QStringList heads = headings(models->table);
    ASSERT_EQ(heads.back(), QStringLiteral("Problems"));
    const auto problems = static_cast<int>(heads.size() - 1);
    EXPECT_EQ(column_texts(models->table, 0), (QStringList{"bad.mdl", "broken.mdl", "good.mdl"}));
    EXPECT_EQ(column_texts(models->table, problems), (QStringList{"2", QStringLiteral("\u2014"), "0"}));

    // Emits the header's signal directly, which needs no mouse position. The first click sorts
    // ascending and turns 2, dash, 0 into 0, 2, dash: a model without a count goes last.
    models->table->horizontalHeader()->sectionClicked(problems);
    EXPECT_EQ(column_texts(models->table, problems), (QStringList{"0", "2", QStringLiteral("\u2014")}));

    ASSERT_NE(models->only_problems, nullptr);
    EXPECT_EQ(models->only_problems->accessibleName(), QStringLiteral("Show only models with problems"));
    models->only_problems->setChecked(true);
    // The filter drops good.mdl with its 0 and also broken.mdl, because a dash does not count as
    // having problems. The footer's total stays at 3.
    EXPECT_EQ(column_texts(models->table, 0), (QStringList{"bad.mdl"}));
    EXPECT_EQ(models->footer->text(), QStringLiteral("1 shown / 3 total models"));
    models->only_problems->setChecked(false);
    EXPECT_EQ(models->table->model()->rowCount(), 3);
}

TEST_F(HealthViewTest, ViewProblemsAndADoubleClickOnTheCountOpenTheModelsProblems) {
    scan(dir_.path() / "game/models");
    ModelsPanel* models = tab()->models_panel();
    ASSERT_NE(models, nullptr);
    ASSERT_NE(models->view_problems, nullptr);
    EXPECT_FALSE(models->view_problems->isEnabled());
    // Before any heading is clicked the rows stand in name order, which puts bad.mdl in row 0.
    models->table->selectRow(0);  // bad.mdl
    ASSERT_TRUE(models->view_problems->isEnabled());
    QTest::mouseClick(models->view_problems, Qt::LeftButton);
    QDialog* dialog = problems_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Problems of bad.mdl (2)"));
    const auto* list = dialog->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("bad.dx90.vtx is missing beside the model"));
    EXPECT_EQ(list->item(1)->text(),
              QStringLiteral("material hat is not in any content folder (tried materials/hat.vmt)"));
    dialog->close();
    QTest::qWait(0);
    // Deletes the closed dialog now. Were it still a child of the window, problems_dialog() would
    // find it again and the double-click check below would pass without a new dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(problems_dialog(), nullptr);

    const int problems = models->table->model()->columnCount() - 1;
    const QModelIndex cell = models->table->model()->index(0, problems);
    // Row 0 is still bad.mdl; the index comes from the table's own model, as the signal's receiver
    // expects.
    models->table->doubleClicked(cell);
    ASSERT_NE(problems_dialog(), nullptr);
}

TEST_F(HealthViewTest, ACopyCutShortShowsItsSizeMismatchUnderTheSingleModelSummary) {
    std::string bytes = read_bytes(dir_.path() / "game/models/good.mdl");
    // Taken before the cut, since the expected message names the length that the header still
    // states.
    const std::size_t whole = bytes.size();
    // This is a cut only while the fixture model is longer than 300 bytes; resize would pad a
    // shorter string with zeros.
    bytes.resize(300);
    // The copy lies in a folder of its own without companion files, so further problems may
    // follow. That is why the list needs at least one entry and just the first is compared.
    const fs::path cut = dir_.file("game/models/cut/good.mdl", bytes);
    scan(cut);
    const auto* list = tab()->results_body()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("good.mdl is 300 bytes long where its header says ") +
                                         QString::number(whole) + QStringLiteral(" (a copy cut short?)"));
}

TEST_F(HealthViewTest, TheProblemsExportWritesOneRowPerProblem) {
    scan(dir_.path() / "game/models");
    const fs::path out = dir_.path() / "problems";
    // Answers are queued before the click, because the prompts ask for them while the click is
    // being handled. The path has no extension; the export adds .tsv.
    prompts_.choices.push_back(std::string("problems"));
    prompts_.files.push_back(text_of(out));
    QTest::mouseClick(button(tab()->controls_panel(), QStringLiteral("Export")), Qt::LeftButton);
    ASSERT_FALSE(prompts_.asked.empty());
    EXPECT_EQ(prompts_.asked.back().options.back().label, QStringLiteral("Problems (TSV)"));
    const std::string tsv = read_bytes(dir_.path() / "problems.tsv");
    // One heading line and two lines for bad.mdl make 3. Neither good.mdl nor the unreadable
    // broken.mdl adds a row.
    EXPECT_EQ(std::count(tsv.begin(), tsv.end(), '\n'), 3) << tsv;
    EXPECT_TRUE(tsv.starts_with("Model Path\tProblem\tSubject\tExpected\tFound\tDescription\n")) << tsv;
}

TEST_F(HealthViewTest, ContentFoldersAreKeptInTheSettingsAndSearchedByTheNextScan) {
    // The hat comes from an extra content folder.
    dir_.file("extra/materials/hat.vmt", "VertexLitGeneric { }");
    const fs::path extra = dir_.path() / "extra";
    save_content_roots({extra});
    EXPECT_EQ(content_roots_setting(load_config()), std::vector<fs::path>{extra});
    // A second window is built after the folders are saved, which shows that they come from the
    // settings and not from the state of the first window.
    MainWindow again;
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.scan_tab()->content_roots(), std::vector<fs::path>{extra});
    EXPECT_EQ(again.scan_tab()->content_folders_button()->accessibleName(), QStringLiteral("Content folders\u2026"));

    ContentFoldersDialog dialog(&again, again.scan_tab()->content_roots());
    EXPECT_EQ(dialog.roots(), std::vector<fs::path>{extra});

    // Filled in by hand because scan() drives window_, not this window.
    again.scan_tab()->target_entry()->setText(text_of(dir_.path() / "game/models"));
    QTest::mouseClick(again.scan_tab()->scan_button(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::wait_until_idle(again.guard()));
    ModelsPanel* models = again.scan_tab()->models_panel();
    ASSERT_NE(models, nullptr);
    const int problems = models->table->model()->columnCount() - 1;
    // With hat.vmt found in the extra folder bad.mdl drops from 2 problems to 1; the missing
    // .dx90.vtx remains.
    EXPECT_EQ(column_texts(models->table, problems), (QStringList{"1", QStringLiteral("\u2014"), "0"}));
}

}  // namespace
}  // namespace korvel::app
