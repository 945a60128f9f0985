/*
 * Drives the scan tab of a real main window with clicks, key presses and drops, then reads its
 * tables, labels, clipboard text and exported files. Many tests scan a small folder on disk;
 * others build a report in memory and post it to the tab's message queue, which gives results that
 * a small folder could not. The window's guard ties the steps together: a scan or SQLite export
 * holds it while it works, so results are read after it goes idle. Prompt answers are queued
 * before the click that needs them. Moving between result views can replace a panel, so its
 * pointer is fetched again afterwards.
 */
#include "app/scan_tab.h"
#include "app/capture_instance.h"
#include "app/choice_dialog.h"
#include "app/compare_tab.h"
#include "app/main_window.h"
#include "app/scan_dialogs.h"
#include "app/settings.h"
#include "app_fixture.h"
#include "support/platform_facts.h"
#include "presentation/scan_rows.h"
#include "window_checks.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
namespace kt = korvel::testing;
using testing_support::button;
using testing_support::column_texts;
using testing_support::find_named;
using testing_support::headings;
using testing_support::IsolatedSettings;
using testing_support::PromptRecorder;
using testing_support::read_bytes;
using testing_support::ScanFixture;
using testing_support::text_of;

// Finds the row by the exact text of its first cell, case included, so "Spine" and "spine" are
// different rows. It searches the rows now shown: a row hidden by a filter gives -1 and fails the
// ASSERT, which leaves this helper but not the calling test.
void select_row_with(QTableView* table, const QString& first_cell) {
    const QStringList cells = column_texts(table, 0);
    const auto row = cells.indexOf(first_cell);
    ASSERT_GE(row, 0) << first_cell.toStdString();
    table->selectRow(static_cast<int>(row));
}

// Settings and prompt recorder are declared before the window, so the window is built with both in
// place and destroyed before them. The fixture folder is declared last and is therefore the first
// to go.
class ScanTabTest : public ::testing::Test {
protected:
    // The window is really shown because many checks ask isVisible(), which is false for every
    // child of a hidden window. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    ScanGuiApp* tab() { return window_.scan_tab(); }

    // Fills the setup, clicks "Scan Models" and waits for the result.
    void scan(const fs::path& target, const std::optional<fs::path>& master = std::nullopt) {
        tab()->target_entry()->setText(text_of(target));
        // Without a Master the box is unchecked explicitly, since an earlier scan in the same test
        // may have left it checked. The Master entry then keeps its old text, which the unchecked
        // box makes irrelevant.
        tab()->master_check()->setChecked(master.has_value());
        if (master) {
            tab()->master_entry()->setText(text_of(*master));
        }
        QTest::mouseClick(tab()->scan_button(), Qt::LeftButton);
        // The guard is released when the tab handles the end of the scan, not when the worker
        // stops computing, so the panels can be read after this wait.
        ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
    }

    // Gives an empty string when no message was shown, so a comparison fails with a readable
    // difference instead of reading the back of an empty list.
    QString last_message() const { return prompts_.messages.empty() ? QString() : prompts_.messages.back().text; }

    // Hands the tab a report as its worker does at the end of a scan.
    [[nodiscard]] bool show_finished_scan(scan::ScanReport report) {
        // Handling a "done" message releases the guard, so it has to be taken first, as a real
        // scan request does. False means that another operation holds it and nothing was posted.
        if (!window_.guard().try_start()) {
            return false;
        }
        ScanMessage done;
        done.kind = ScanMessageKind::done;
        // The report is moved into a shared constant object, the form in which the tab keeps it.
        // The message carries no cache path, so a result shown this way has no scan cache behind
        // it.
        done.report = std::make_shared<const scan::ScanReport>(std::move(report));
        tab()->queue()->post(done);
        // Polls directly rather than waiting for the tab's own polling, so the result is on screen
        // when this returns.
        tab()->poll_queue();
        return true;
    }

    IsolatedSettings settings_;
    PromptRecorder prompts_;
    MainWindow window_;
    ScanFixture fixture_;
};

TEST_F(ScanTabTest, StartsReadyWithTheEmptyTextAndTheMasterRowsHidden) {
    EXPECT_EQ(tab()->status_label()->text(), QStringLiteral("Ready"));
    EXPECT_TRUE(tab()->status_row()->isVisible());
    EXPECT_FALSE(tab()->progress_bar()->isVisible());
    EXPECT_FALSE(tab()->master_row()->isVisible());
    EXPECT_TRUE(tab()->include_subfolders()->isChecked());
    EXPECT_NE(find_named<QLabel>(tab()->results_body(), QString()), nullptr);
    EXPECT_TRUE(tab()->results_body()->findChildren<QLabel*>().front()->text().startsWith("No scan results yet."));

    tab()->master_check()->setChecked(true);
    EXPECT_TRUE(tab()->master_row()->isVisible());
    EXPECT_EQ(tab()->master_help()->text(),
              QString::fromUtf8("sfm_defaultanimationgroups.txt \u00b7 normally under game\\usermod\\cfg\\"));
    // This path does not exist. The hint about the usual folder is judged from the text alone;
    // whether the file exists is checked when a scan is requested.
    tab()->master_entry()->setText(QStringLiteral("/somewhere/else/sfm_defaultanimationgroups.txt"));
    EXPECT_TRUE(tab()->master_help()->text().endsWith(
        QStringLiteral("Selected Master is outside SFM's usual game\\usermod\\cfg\\ folder.")));
    tab()->master_check()->setChecked(false);
    EXPECT_FALSE(tab()->master_row()->isVisible());
    // Unchecking hides the row but keeps the path, so checking the box again does not force the
    // user to choose the file anew.
    EXPECT_EQ(tab()->master_entry()->text(), QStringLiteral("/somewhere/else/sfm_defaultanimationgroups.txt"));
}

TEST_F(ScanTabTest, InvalidRequestsAreRefusedWithTheirMessageAndChangeNothing) {
    struct Case {
        QString target;
        bool use_master;
        QString master;
        QString message;
    };
    const QString missing = text_of(fixture_.dir.path() / "nowhere");
    // The cases run from the target to the Master: blank, then not existing, for each. In the last
    // one the Master is a folder; it does exist, but it is not a file and gets the same message as
    // a path that is absent.
    const Case cases[] = {
        {QStringLiteral("   "), false, {}, QStringLiteral("Choose a model file or a model folder first.")},
        {missing, false, {}, QStringLiteral("The selected model or folder does not exist:\n") + missing},
        {text_of(fixture_.models), true, QStringLiteral(" "),
         QStringLiteral("Choose an Animation Groups Master file, or uncheck \"Check controls against an Animation "
                        "Groups Master\" to scan without one.")},
        {text_of(fixture_.models), true, missing,
         QStringLiteral("The selected Master file does not exist:\n") + missing},
        {text_of(fixture_.models), true, text_of(fixture_.models),
         QStringLiteral("The selected Master file does not exist:\n") + text_of(fixture_.models)},
    };
    for (const Case& c : cases) {
        tab()->target_entry()->setText(c.target);
        tab()->master_check()->setChecked(c.use_master);
        tab()->master_entry()->setText(c.master);
        // Return in the target entry asks for a scan just as the button does, so this path has to
        // pass the same checks.
        QTest::keyClick(tab()->target_entry(), Qt::Key_Return);
        ASSERT_FALSE(prompts_.messages.empty());
        EXPECT_EQ(prompts_.messages.back().text, c.message);
        EXPECT_EQ(prompts_.messages.back().title, QStringLiteral("Korvel"));
        EXPECT_EQ(prompts_.messages.back().kind, MessageKind::error);
        EXPECT_FALSE(window_.guard().running());
    }
    // The settings file is written when a request is accepted. Five refusals in a row must
    // therefore leave no file at all.
    EXPECT_FALSE(fs::exists(settings_.dir() / "gui_config.json"));
}

TEST_F(ScanTabTest, AValidRequestDoesNothingWhileAnotherOperationRuns) {
    // Taking the guard by hand stands in for a running comparison or export without having to
    // start one.
    ASSERT_TRUE(window_.guard().try_start());
    EXPECT_FALSE(tab()->scan_button()->isEnabled());
    tab()->target_entry()->setText(text_of(fixture_.models));
    // The button is disabled, so the Return key is the way left to ask for a scan; it has to
    // respect the guard by itself.
    QTest::keyClick(tab()->target_entry(), Qt::Key_Return);
    // The checks below are about things that must not happen, so the event loop gets 150 ms in
    // which a wrongly started scan could show a message or a result.
    QTest::qWait(150);
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_EQ(tab()->report(), nullptr);
    EXPECT_FALSE(fs::exists(settings_.dir() / "gui_config.json"));
    window_.guard().finish();
    EXPECT_TRUE(tab()->scan_button()->isEnabled());
}

TEST_F(ScanTabTest, AFolderScanWithAMasterShowsLinkedTablesAndSavesTheSettings) {
    scan(fixture_.models, fixture_.master);
    ASSERT_NE(tab()->report(), nullptr);
    // Compared byte for byte: the order of the keys, the two-space indent and the lack of a line
    // end after the closing brace all count. The helpers adapt line ends and path text to the
    // platform.
    EXPECT_EQ(read_bytes(settings_.dir() / "gui_config.json"),
              korvel::testing::native_line_ends("{\n  \"target_path\": \"" + korvel::testing::json_path_text(fixture_.models) +
                                                "\",\n  \"master_path\": \"" +
                                                korvel::testing::json_path_text(fixture_.master) +
                                                "\",\n  \"master_check_enabled\": true,\n  \"recursive\": true\n}"));
    EXPECT_FALSE(tab()->status_row()->isVisible());
    EXPECT_TRUE(tab()->scan_button()->isEnabled());
    ASSERT_NE(tab()->scan_cache_path(), std::nullopt);
    EXPECT_TRUE(fs::exists(*tab()->scan_cache_path()));

    QTabWidget* tabs = tab()->result_tabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Controls Found"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Models Scanned"));
    ControlsPanel* controls = tab()->controls_panel();
    EXPECT_EQ(headings(controls->table), (QStringList{"Control Name", "Type", "Found In", "Master Result"}));
    // The default Master filter shows what needs attention: missing and case-only controls.
    EXPECT_EQ(controls->master_filter->currentText(), QStringLiteral("Missing + case mismatch"));
    // "smile" is listed in the Master exactly as written, so the default filter hides it. "Spine"
    // needs attention and stays.
    EXPECT_FALSE(column_texts(controls->table, 0).contains("smile"));
    EXPECT_TRUE(column_texts(controls->table, 0).contains("Spine"));
    controls->master_filter->setCurrentText(QStringLiteral("All controls"));
    EXPECT_EQ(controls->table->model()->rowCount(), 9);
    EXPECT_EQ(controls->footer->text(), QStringLiteral("9 shown / 9 total controls"));
    EXPECT_TRUE(controls->export_button->isEnabled());

    controls->search->setText(QStringLiteral("SPI"));
    // The search ignores case, so "SPI" finds both spellings, yet they remain two separate
    // controls with a row each.
    EXPECT_EQ(column_texts(controls->table, 0), (QStringList{"Spine", "spine"}));
    // Both remaining rows are bones, so unchecking that type empties the table while the search
    // text is still in force.
    controls->bones->setChecked(false);
    EXPECT_EQ(controls->table->model()->rowCount(), 0);
    EXPECT_EQ(controls->footer->text(), QStringLiteral("0 shown / 9 total controls"));
    // The button follows the whole result and not the rows in view, because a full export is
    // possible even when the filters hide everything. Choosing the current results then gives a
    // message instead of an empty file.
    EXPECT_TRUE(controls->export_button->isEnabled());
    prompts_.choices.push_back(std::string("current_results"));
    QTest::mouseClick(controls->export_button, Qt::LeftButton);
    EXPECT_EQ(last_message(), QStringLiteral("No controls to export."));
}

TEST_F(ScanTabTest, EveryControlIsNamedForScreenReadersByItsVisibleText) {
    EXPECT_EQ(testing_support::labels_not_named_by_their_text(window_), QStringList());  // "Ready"
    scan(fixture_.models, fixture_.master);
    for (const QWidget* widget : window_.findChildren<QWidget*>()) {
        // Hidden widgets are passed over, among them those on the result tab that is not in front.
        if (!widget->isVisibleTo(&window_)) {
            continue;
        }
        // Buttons and check boxes carry their own text, so the accessible name must equal it.
        // Entries, drop-downs and tables show no fixed caption of their own, so for them a name of
        // any kind is enough.
        if (const auto* push = qobject_cast<const QPushButton*>(widget)) {
            EXPECT_EQ(push->accessibleName(), push->text());
        } else if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
            EXPECT_EQ(box->accessibleName(), box->text());
        } else if (qobject_cast<const QLineEdit*>(widget) != nullptr ||
                   qobject_cast<const QComboBox*>(widget) != nullptr ||
                   qobject_cast<const QTableView*>(widget) != nullptr) {
            if (qobject_cast<const QComboBox*>(widget->parentWidget()) != nullptr) {
                continue;  // a drop-down's own inner parts
            }
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
        }
    }
    EXPECT_EQ(tab()->controls_panel()->search->accessibleName(), QStringLiteral("Search controls:"));
    EXPECT_EQ(tab()->controls_panel()->table->accessibleName(), QStringLiteral("Controls Found"));

    // Labels are named by the value they show, on both result tabs and in
    // the export choice.
    select_row_with(tab()->controls_panel()->table, QStringLiteral("blink"));
    // Checked again after the selection, because selecting a row changes the provenance label and
    // its name has to follow the new text.
    EXPECT_EQ(testing_support::labels_not_named_by_their_text(window_), QStringList());
    QTest::mouseClick(tab()->controls_panel()->view_models, Qt::LeftButton);
    EXPECT_EQ(testing_support::labels_not_named_by_their_text(window_), QStringList());
    QTest::mouseClick(tab()->controls_panel()->export_button, Qt::LeftButton);  // cancelled
    ASSERT_FALSE(prompts_.asked.empty());
    // The recorder answers in place of a real dialog, so one is built here from the recorded
    // request just to examine its labels. It is never shown.
    const ChoiceDialog choice(&window_, prompts_.asked.back());
    EXPECT_EQ(testing_support::labels_not_named_by_their_text(choice), QStringList());
    EXPECT_EQ(tab()->status_label()->accessibleDescription(), QStringLiteral("Status"));
}

TEST_F(ScanTabTest, NothingOverlapsOrIsCutAtTheMinimumAndTheDefaultSize) {
    if (!testing_support::text_measures_hold()) {
        GTEST_SKIP() << "texts are not measured as they are laid out here";
    }
    // The length 6 is given explicitly because the text ends in a zero byte, which a plain C
    // string conversion would drop.
    fixture_.dir.file("models/old/tiny.mdl", std::string("IDST1\0", 6));  // read issues beside the summary
    scan(fixture_.models, fixture_.master);
    ASSERT_NE(tab()->controls_panel(), nullptr);
    select_row_with(tab()->controls_panel()->table, QStringLiteral("blink"));
    QTest::mouseClick(tab()->controls_panel()->view_models, Qt::LeftButton);  // a scoped models tab
    // Two sizes times two result tabs give four layouts. The tab is chosen after the resize, so
    // each page is measured at the size named in the failure text.
    for (const QSize size : {window_.minimumSize(), QSize(1080, 760)}) {
        window_.resize(size);
        for (const int result_tab : {0, 1}) {
            tab()->findChild<QTabWidget*>()->setCurrentIndex(result_tab);
            EXPECT_EQ(testing_support::settled_layout_faults(*tab()), QStringList())
                << size.width() << "x" << size.height() << " tab " << result_tab;
        }
    }
}

TEST_F(ScanTabTest, NavigatesFromControlsToModelsAndBack) {
    scan(fixture_.models, fixture_.master);
    ControlsPanel* controls = tab()->controls_panel();
    controls->master_filter->setCurrentText(QStringLiteral("All controls"));
    // View Models needs a selected control, and a fresh panel has none.
    EXPECT_FALSE(controls->view_models->isEnabled());
    select_row_with(controls->table, QStringLiteral("smile"));
    EXPECT_EQ(controls->provenance->text(), QStringLiteral("Found in 2 models"));
    select_row_with(controls->table, QStringLiteral("blink"));
    EXPECT_EQ(controls->provenance->text(), QStringLiteral("Found in 1 model"));
    // Goes back to "smile" after "blink" has shown the singular wording, since the next click uses
    // the row selected at that moment.
    select_row_with(controls->table, QStringLiteral("smile"));
    QTest::mouseClick(controls->view_models, Qt::LeftButton);

    QTabWidget* tabs = tab()->result_tabs();
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Models with Control"));
    ModelsPanel* models = tab()->models_panel();
    // alpha and beta hold "smile" and gamma does not, so the footer counts 2 of 2: the total is
    // that of the scoped list, not of the three models scanned.
    EXPECT_EQ(column_texts(models->table, 0), (QStringList{QDir::toNativeSeparators("heroes/alpha.mdl"), QDir::toNativeSeparators("heroes/beta.mdl")}));
    EXPECT_EQ(models->footer->text(), QStringLiteral("2 shown / 2 models containing this control"));
    ASSERT_NE(models->view_all_models, nullptr);
    QTest::mouseClick(models->view_all_models, Qt::LeftButton);
    // Leaving the scoped view replaces the panel, so the old pointer must not be used any further.
    // The same holds for the controls panel after View Controls below.
    models = tab()->models_panel();
    EXPECT_EQ(tab()->result_tabs()->tabText(1), QStringLiteral("Models Scanned"));
    EXPECT_EQ(tab()->result_tabs()->currentIndex(), 1);
    EXPECT_EQ(models->table->model()->rowCount(), 3);

    EXPECT_FALSE(models->view_controls->isEnabled());
    select_row_with(models->table, QDir::toNativeSeparators(QStringLiteral("props/gamma.mdl")));
    EXPECT_TRUE(models->view_controls->isEnabled());
    QTest::mouseClick(models->copy_path, Qt::LeftButton);
    // The table shows the path relative to the scanned folder, but the clipboard receives the full
    // path.
    EXPECT_EQ(QApplication::clipboard()->text(), text_of(fixture_.models / "props" / "gamma.mdl"));
    QTest::mouseClick(models->view_controls, Qt::LeftButton);
    EXPECT_EQ(tab()->result_tabs()->currentIndex(), 0);
    EXPECT_EQ(tab()->result_tabs()->tabText(0), QStringLiteral("Model Controls"));
    controls = tab()->controls_panel();
    // "root" comes before "lid", so a list without a heading click is not in alphabetical order.
    EXPECT_EQ(column_texts(controls->table, 0), (QStringList{"root", "lid"}));
    EXPECT_EQ(controls->footer->text(), QStringLiteral("2 shown / 2 controls in this model"));
    // The filters were carried over into the new panel.
    EXPECT_EQ(controls->master_filter->currentText(), QStringLiteral("All controls"));
    QTest::mouseClick(controls->view_all_controls, Qt::LeftButton);
    EXPECT_EQ(tab()->result_tabs()->tabText(0), QStringLiteral("Controls Found"));
}

// A finished scan of `models` models under /lib, every tenth failed; the
// control "head" is held by every third model.
scan::ScanReport library_report(int models) {
    // The report and its controls refer to texts in this pool. The control entry has just a raw
    // pointer to it, so the shared pointer stored in report.texts below is what keeps the pool
    // alive.
    auto pool = std::make_shared<common::TextPool>();
    scan::ScanReport report;
    report.target = "/lib";
    report.models_found = models;
    scan::ControlEntry head;
    head.literal = pool->intern("head");
    head.control_type = scan::BONE_TYPE;
    head.texts = pool.get();
    for (int m = 0; m < models; ++m) {
        scan::ScannedModel model;
        // Adding 10000 gives every name five digits for up to 90000 models, so sorting by text is
        // the same as sorting by number. The files need not exist, as nothing reads them.
        model.path = "/lib/m" + std::to_string(10000 + m) + ".mdl";
        // Fails the models 9, 19, 29 and so on. Their count cells show a dash even though
        // bone_count is filled in.
        model.status = m % 10 == 9 ? scan::PARSE_STATUS_FAILED : scan::PARSE_STATUS_OK;
        model.mdl_version = 49;
        model.bone_count = m % 200;
        // Begins with model 0, so 3000 models give 1000 holders: 0, 3, 6 up to 2997. The control
        // stores interned ids of the path texts, which must match the models' own paths.
        if (m % 3 == 0) {
            head.model_path_ids.push_back(pool->intern_id(model.path.string()));
        }
        report.models.push_back(std::move(model));
    }
    head.occurrences = static_cast<std::int64_t>(head.model_path_ids.size());
    report.controls.push_back(std::move(head));
    report.texts = pool;
    return report;
}

TEST_F(ScanTabTest, ViewModelsOnALargeLibraryListsExactlyTheControlsModels) {
    ASSERT_TRUE(show_finished_scan(library_report(3000)));
    tab()->controls_panel()->table->selectRow(0);
    QTest::mouseClick(tab()->controls_panel()->view_models, Qt::LeftButton);

    ModelsPanel* models = tab()->models_panel();
    const QStringList paths = column_texts(models->table, 0);
    ASSERT_EQ(paths.size(), 1000);
    for (int i = 0; i < paths.size(); ++i) {
        // Row i must be model 3 * i: row 0 is m10000.mdl and row 999 is m12997.mdl. Comparing each
        // row catches a wrong model that the count of 1000 alone would miss.
        ASSERT_EQ(paths[i], QStringLiteral("m%1.mdl").arg(10000 + 3 * i));
    }
    EXPECT_EQ(models->footer->text(), QStringLiteral("1,000 shown / 1,000 models containing this control"));
    QTest::keyClicks(models->search, QStringLiteral("m1299"));
    // The text matches m12990 to m12999; of these just 2991, 2994 and 2997 are divisible by 3. The
    // search stays inside the scoped list and the footer keeps 1,000 as its total.
    EXPECT_EQ(column_texts(models->table, 0), (QStringList{"m12991.mdl", "m12994.mdl", "m12997.mdl"}));
    EXPECT_EQ(models->footer->text(), QStringLiteral("3 shown / 1,000 models containing this control"));
}

TEST_F(ScanTabTest, CountColumnsSortAsNumbersWithUnavailableLast) {
    ASSERT_TRUE(show_finished_scan(library_report(30)));
    ModelsPanel* models = tab()->models_panel();
    // Looked up by heading, so the test does not depend on where the column stands; a missing
    // heading gives -1 and stops the test below.
    const int bones = static_cast<int>(headings(models->table).indexOf(QStringLiteral("Bones")));
    ASSERT_GE(bones, 0);
    emit models->table->horizontalHeader()->sectionClicked(bones);
    QStringList expected;
    // With 30 models the bone count equals the model's number. Sorting as text would put 10 before
    // 2, so this order proves a numeric sort: 27 numbers first, then the dashes of models 9, 19
    // and 29.
    for (int m = 0; m < 30; ++m) {
        if (m % 10 != 9) {
            expected << QString::number(m);
        }
    }
    expected << QStringLiteral("\u2014") << QStringLiteral("\u2014") << QStringLiteral("\u2014");
    EXPECT_EQ(column_texts(models->table, bones), expected);
}

TEST_F(ScanTabTest, KeyboardFocusStartsInTheTargetEntry) {
    // Qt reports no focus widget while the application has no active window, so the window is
    // activated before the focus is read.
    QApplication::setActiveWindow(&window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    EXPECT_EQ(QApplication::focusWidget(), tab()->target_entry());
}

TEST_F(ScanTabTest, DroppedModelsFoldersAndMastersFillTheSetup) {
    using testing_support::drop_paths;
    const QString folder = text_of(fixture_.models);
    const QString model = text_of(fixture_.models / "heroes" / "alpha.mdl");
    const QString master = text_of(fixture_.master);
    // Unchecked first, so that the checked box further down can be traced to the dropped Master
    // alone.
    tab()->master_check()->setChecked(false);

    // The last argument is the widget under the pointer. The drops land on different children in
    // turn, since the tab must take them wherever they fall.
    ASSERT_TRUE(drop_paths(tab(), {folder}, tab()->results_body()));
    EXPECT_EQ(tab()->target_entry()->text(), folder);
    EXPECT_FALSE(tab()->master_check()->isChecked());

    ASSERT_TRUE(drop_paths(tab(), {master}, tab()->target_entry()));
    EXPECT_EQ(tab()->target_entry()->text(), folder);  // a Master leaves the target as it is
    EXPECT_EQ(tab()->master_entry()->text(), master);
    EXPECT_TRUE(tab()->master_check()->isChecked());
    EXPECT_TRUE(tab()->master_row()->isVisible());

    // Both at once, in any order; a file of another kind is ignored.
    ASSERT_TRUE(drop_paths(tab(), {QStringLiteral("/elsewhere/notes.TXT"), QStringLiteral("/x/skin.vtf"), model},
                           tab()->scan_button()));
    EXPECT_EQ(tab()->target_entry()->text(), model);
    // A text file counts as a Master whatever the case of its extension and whatever its name. Its
    // existence is not checked at the drop: the path is made up.
    EXPECT_EQ(tab()->master_entry()->text(), QDir::toNativeSeparators(QStringLiteral("/elsewhere/notes.TXT")));

    // When nothing in the drop is usable it is refused as a whole and the entries keep what they
    // had.
    EXPECT_FALSE(drop_paths(tab(), {QStringLiteral("/x/skin.vtf")}, tab()->results_body()));
    EXPECT_EQ(tab()->target_entry()->text(), model);
}

// The scan caches left in this process's capture instance folder.
std::vector<fs::path> scan_caches() {
    std::vector<fs::path> caches;
    // The folder belongs to the process and not to one test, so caches of other tests may lie
    // here. Callers compare a list taken before with one taken after, rather than expecting an
    // empty folder.
    for (const auto& entry : fs::directory_iterator(ensure_structured_capture_instance().dir_path)) {
        if (entry.path().extension() == ".sqlite") {
            caches.push_back(entry.path());
        }
    }
    // A directory iterator promises no order, so the lists are sorted to make two of them
    // comparable.
    std::sort(caches.begin(), caches.end());
    return caches;
}

// A folder of 500 copies of one fixture model: long enough a scan or export
// for a click on Cancel to come while it runs.
fs::path many_models(const ScanFixture& fixture) {
    // A folder beside "models", not inside it, so a later scan of the fixture's models still finds
    // three.
    const fs::path many = fixture.dir.path() / "many";
    const std::string model = read_bytes(fixture.models / "heroes" / "alpha.mdl");
    for (int i = 0; i < 500; ++i) {
        kt::write_file(many / ("m" + std::to_string(i) + ".mdl"), model);
    }
    return many;
}

TEST_F(ScanTabTest, CancelDuringAScanLeavesNoCacheNoResultAndAFreeGuard) {
    const fs::path many = many_models(fixture_);
    EXPECT_FALSE(tab()->cancel_button()->isVisible());
    // Has to be taken before the scan starts, or the new scan's own cache could end up in the list
    // it is compared with.
    const std::vector<fs::path> caches_before = scan_caches();  // other tests' results
    tab()->target_entry()->setText(text_of(many));
    // The scan waits after its first progress report until Cancel has been
    // clicked, so that a fast scan cannot finish first.
    std::promise<void> clicked;
    // The gate runs in the worker and blocks there, which leaves the window's thread free to
    // click. The future is shared because a plain one cannot be copied, as a stored callable may
    // need to be.
    tab()->set_worker_gate([released = clicked.get_future().share()] { released.wait(); });
    QTest::mouseClick(tab()->scan_button(), Qt::LeftButton);
    ASSERT_TRUE(tab()->cancel_button()->isVisible());
    QTest::mouseClick(tab()->cancel_button(), Qt::LeftButton);
    // Released after the click on Cancel and before the wait. With the two swapped, the worker
    // would stay blocked and the guard would not become idle.
    clicked.set_value();
    ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
    tab()->set_worker_gate({});

    EXPECT_EQ(tab()->status_label()->text(), QStringLiteral("Scan cancelled"));
    EXPECT_TRUE(tab()->status_row()->isVisible());
    EXPECT_FALSE(tab()->progress_bar()->isVisible());
    EXPECT_FALSE(tab()->cancel_button()->isVisible());
    EXPECT_EQ(tab()->report(), nullptr);
    EXPECT_EQ(tab()->controls_panel(), nullptr);
    // A cancelled scan publishes neither report nor cache path, and the list of caches on disk
    // below shows that no partly written file is left either.
    EXPECT_FALSE(tab()->scan_cache_path().has_value());
    EXPECT_EQ(scan_caches(), caches_before);
    EXPECT_TRUE(tab()->scan_button()->isEnabled());
    EXPECT_TRUE(prompts_.messages.empty());

    // The tab is ready for the next scan.
    scan(fixture_.models);
    // A full scan on the same tab shows that neither the cancel request nor the gate carries over
    // into the next one.
    ASSERT_NE(tab()->report(), nullptr);
    EXPECT_EQ(tab()->report()->models_found, 3);
}

TEST_F(ScanTabTest, TheTableModelsKeepTheItemModelRulesThroughFiltersAndSorts) {
    scan(fixture_.models, fixture_.master);
    const auto testers = testing_support::watch_table_models(*tab());
    // One for the controls table and one for the models table. They are held to the end of the
    // test and watch the changes below, which is why the steps themselves assert so little.
    ASSERT_EQ(testers.size(), 2U);
    ControlsPanel* controls = tab()->controls_panel();
    controls->search->setText(QStringLiteral("s"));
    controls->master_filter->setCurrentIndex(1);
    emit controls->table->horizontalHeader()->sectionClicked(1);
    // The second click on the same heading reverses the order, so both directions run while a
    // search and a filter are active.
    emit controls->table->horizontalHeader()->sectionClicked(1);
    // Empties the table and then fills it again: going to no rows and back are the edge cases for
    // the notices a model gives its view.
    controls->search->setText(QStringLiteral("no such control"));
    controls->search->clear();
    controls->master_filter->setCurrentIndex(0);
    ModelsPanel* models = tab()->models_panel();
    models->search->setText(QStringLiteral("a"));
    emit models->table->horizontalHeader()->sectionClicked(0);
    models->search->clear();
    EXPECT_GT(controls->model->rowCount(), 0);
}

TEST_F(ScanTabTest, HeadingClicksSortAscendingThenDescendingThenAscending) {
    scan(fixture_.models);
    ControlsPanel* controls = tab()->controls_panel();
    QHeaderView* header = controls->table->horizontalHeader();
    // Capital letters sort before small ones, so "Spine" is first and "spine" last. The nine names
    // all differ, which makes the descending order the exact reverse.
    const QStringList ascending{"Spine", "blink", "frown", "head", "jaw", "lid", "root", "smile", "spine"};
    emit header->sectionClicked(0);
    EXPECT_EQ(column_texts(controls->table, 0), ascending);
    emit header->sectionClicked(0);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(column_texts(controls->table, 0), descending);
    emit header->sectionClicked(0);
    EXPECT_EQ(column_texts(controls->table, 0), ascending);
}

TEST_F(ScanTabTest, OneModelShowsItsSummaryAndControlsWithoutModelsTable) {
    scan(fixture_.models / "heroes" / "alpha.mdl");
    // A single model needs no second table, so there are no tabs at all and callers must expect
    // nullptr here.
    EXPECT_EQ(tab()->result_tabs(), nullptr);
    ControlsPanel* controls = tab()->controls_panel();
    ASSERT_NE(controls, nullptr);
    // Found In would say the same for each control of one model, and Master Result needs a Master;
    // both columns are left out. The provenance line is absent for the same reason as Found In.
    EXPECT_EQ(headings(controls->table), (QStringList{"Control Name", "Type"}));
    EXPECT_EQ(controls->provenance, nullptr);
    QTest::mouseClick(button(tab()->results_body(), QStringLiteral("Copy Model Path")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), text_of(fixture_.models / "heroes" / "alpha.mdl"));

    select_row_with(controls->table, QStringLiteral("smile"));
    QTest::mouseClick(controls->copy_name, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("smile"));
    QTest::mouseClick(controls->details, Qt::LeftButton);
    auto* details = find_named<QPlainTextEdit>(&window_, QStringLiteral("Details"));
    QDialog* dialog = nullptr;
    for (QDialog* candidate : window_.findChildren<QDialog*>()) {
        // Picked by its full title, since the window may have other dialogs among its children.
        if (candidate->windowTitle() == QStringLiteral("Details -- smile")) {
            dialog = candidate;
        }
    }
    ASSERT_NE(dialog, nullptr);
    details = dialog->findChild<QPlainTextEdit*>();
    EXPECT_EQ(details->toPlainText(),
              QStringLiteral("Control Name:\n  smile\n\nType: Flex\n\nFound in 1 model(s):\n  ") +
                  text_of(fixture_.models / "heroes" / "alpha.mdl"));
    EXPECT_TRUE(details->isReadOnly());
    EXPECT_EQ(dialog->size(), QSize(1020, 380));
    dialog->close();
}

TEST_F(ScanTabTest, DetailsNeedsExactlyOneRow) {
    scan(fixture_.models);
    // Clicked with nothing selected. The button stays enabled in this state and explains itself
    // with a message.
    QTest::mouseClick(tab()->controls_panel()->details, Qt::LeftButton);
    ASSERT_FALSE(prompts_.messages.empty());
    EXPECT_EQ(prompts_.messages.back().title, QStringLiteral("Details"));
    EXPECT_EQ(prompts_.messages.back().text, QStringLiteral("Select exactly one row to see details."));
}

TEST_F(ScanTabTest, AFolderWithoutModelsShowsOnlyItsText) {
    const kt::TempDir empty;
    scan(empty.path());
    // A scan that finds no models is still a finished scan with a report; just the panels and the
    // Clear button are left out.
    ASSERT_NE(tab()->report(), nullptr);
    EXPECT_EQ(tab()->controls_panel(), nullptr);
    EXPECT_EQ(button(tab()->results_body(), QStringLiteral("Clear Results")), nullptr);
    const QList<QLabel*> labels = tab()->results_body()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(), QStringLiteral("No .mdl files were found in the selected folder."));
}

// A folder that refuses listing is said to be so, never shown as a folder
// without models; skipped subfolders are named beside the result and listed
// in the Issues dialog.
TEST_F(ScanTabTest, FoldersThatCannotBeReadAreNamedNotShownAsEmpty) {
    scan(fixture_.models);
    ASSERT_NE(tab()->report(), nullptr);
    // A copy, because the tab's own report is constant. Adding an entry to real results shows the
    // note beside a full set of panels without needing a folder that really refuses to be listed.
    scan::ScanReport report = *tab()->report();
    const fs::path closed = fixture_.models / "closed";
    report.unread_folders = {{closed, "Permission denied"}};
    ASSERT_TRUE(show_finished_scan(report));
    QStringList texts;
    for (const QLabel* label : tab()->results_body()->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("1 folder not read"))) << texts.join(QLatin1Char('|')).toStdString();
    QPushButton* view = button(tab()->results_body(), QStringLiteral("View Model Read Issues"));
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view, Qt::LeftButton);
    QDialog* dialog = nullptr;
    for (QDialog* candidate : window_.findChildren<QDialog*>()) {
        // Visibility is asked as well, so that a closed dialog not yet deleted is not taken for
        // this one.
        if (candidate->windowTitle() == QStringLiteral("Issues") && candidate->isVisible()) {
            dialog = candidate;
        }
    }
    ASSERT_NE(dialog, nullptr);
    auto* tabs = dialog->findChild<QTabWidget*>();
    // The tab for folders is there because this report has some; with none the dialog has three
    // tabs. It is also the tab in front, as the first three have no rows.
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(3), QStringLiteral("Folders not read (1)"));
    EXPECT_EQ(tabs->currentIndex(), 3);
    const QTableView* folders = tabs->currentWidget()->findChild<QTableView*>();
    EXPECT_EQ(column_texts(folders, 0), QStringList{text_of(closed)});
    EXPECT_EQ(column_texts(folders, 1), QStringList{QStringLiteral("Permission denied")});
    dialog->close();

    // No model found, but a subfolder skipped: both are said.
    scan::ScanReport empty;
    empty.target = fixture_.models;
    empty.unread_folders = {{closed, "Permission denied"}};
    ASSERT_TRUE(show_finished_scan(empty));
    texts.clear();
    for (const QLabel* label : tab()->results_body()->findChildren<QLabel*>()) {
        texts << label->text();
    }
    // The note about the skipped folder comes first, so the sentence about finding no models is
    // not read as the whole answer.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("1 folder not read"),
                                  QStringLiteral("No .mdl files were found in the selected folder.")}));
    EXPECT_NE(button(tab()->results_body(), QStringLiteral("View Model Read Issues")), nullptr);

    // The scanned folder itself.
    scan::ScanReport refused;
    // Here the target itself is the folder in the unread list. That makes it a failed scan of the
    // folder and not a skipped subfolder, so the reason stands alone as the single label.
    refused.target = closed;
    refused.unread_folders = {{closed, "Permission denied"}};
    ASSERT_TRUE(show_finished_scan(refused));
    const QList<QLabel*> labels = tab()->results_body()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(), QStringLiteral("Could not read the folder: Permission denied"));
}

// The same through the walk, where permission bits keep this process out.
TEST_F(ScanTabTest, AnUnreadableFolderAndSubfolderThroughTheWalk) {
    // A process running as root can list a folder whatever its permission bits say, so there would
    // be nothing to observe.
    if (!kt::permissions_hold()) {
        GTEST_SKIP() << "permission bits do not hold here (root, or Windows)";
    }
    const fs::path closed = fixture_.models / "closed";
    fs::create_directories(closed);
    fs::permissions(closed, fs::perms::none);
    scan(fixture_.models);
    ASSERT_NE(tab()->report(), nullptr);
    // The walk goes on past the closed folder: all three readable models are still found and the
    // folder is recorded once.
    EXPECT_EQ(tab()->report()->models_found, 3);
    ASSERT_EQ(tab()->report()->unread_folders.size(), 1U);
    EXPECT_EQ(tab()->report()->unread_folders.front().first, closed);
    ASSERT_NE(button(tab()->results_body(), QStringLiteral("View Model Read Issues")), nullptr);

    scan(closed);
    const QList<QLabel*> labels = tab()->results_body()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(), QStringLiteral("Could not read the folder: Permission denied"));
    // Restores the owner's rights, without which a recursive removal of the fixture folder could
    // not list this one.
    fs::permissions(closed, fs::perms::owner_all);
}

// While a scan runs the results area says so, and the greyed primary
// buttons say why they are greyed.
TEST_F(ScanTabTest, WhileAScanRunsTheResultsSayScanningAndGreyedButtonsSayWhy) {
    const fs::path many = many_models(fixture_);
    tab()->target_entry()->setText(text_of(many));
    std::promise<void> looked;
    // Holds the worker back, so that the checks of the running state cannot come after the end of
    // a fast scan.
    tab()->set_worker_gate([released = looked.get_future().share()] { released.wait(); });
    QTest::mouseClick(tab()->scan_button(), Qt::LeftButton);
    const QList<QLabel*> labels = tab()->results_body()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(), QString::fromUtf8("Scanning\u2026"));
    const QString why = QStringLiteral("Unavailable while a scan, comparison or SQLite export runs.");
    EXPECT_FALSE(tab()->scan_button()->isEnabled());
    EXPECT_EQ(tab()->scan_button()->toolTip(), why);
    // The guard is shared by the whole window, so a scan greys the Compare button too, and for the
    // same stated reason.
    EXPECT_EQ(window_.compare_tab()->compare_button()->toolTip(), why);
    looked.set_value();
    ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
    tab()->set_worker_gate({});
    // The explanation has to go with the disabled state, or an enabled button would still claim to
    // be unavailable.
    EXPECT_EQ(tab()->scan_button()->toolTip(), QString());
    EXPECT_NE(tab()->controls_panel(), nullptr);
}

// "Found In" holds its longest text whole, five-digit counts included.
TEST_F(ScanTabTest, FoundInIsAsWideAsItsLongestText) {
    scan(fixture_.models);
    scan::ScanReport report = *tab()->report();
    // Raises just the total and keeps the few real controls, so the width cannot come from a long
    // text among the rows: the column must allow for the longest one possible.
    report.models_found = 35880;
    ASSERT_TRUE(show_finished_scan(report));
    const QTableView* table = tab()->controls_panel()->table;
    const int column = static_cast<int>(headings(table).indexOf(QStringLiteral("Found In")));
    ASSERT_GE(column, 0);
    // A control found in every model gives the longest text, with both numbers at five digits and
    // a separator. It is measured in the table's own font.
    const int text = QFontMetrics(table->font()).horizontalAdvance(QStringLiteral("35,880 of 35,880 models"));
    // Strictly greater, since a cell needs some room around its text.
    EXPECT_GT(table->columnWidth(column), text);
}

TEST_F(ScanTabTest, AModelWithoutControlsHidesTheTableAndDisablesExport) {
    // A specification left at its defaults builds a readable model with neither bones nor flexes,
    // so this is an empty result and not a failed read.
    kt::ModelSpec bare;
    const fs::path path = fixture_.dir.file("bare/bare.mdl", kt::build_model(bare));
    scan(path);
    ControlsPanel* controls = tab()->controls_panel();
    ASSERT_NE(controls, nullptr);
    EXPECT_FALSE(controls->table->isVisible());
    EXPECT_TRUE(controls->empty_label->isVisible());
    EXPECT_EQ(controls->empty_label->text(), QStringLiteral("No bone or flex controls found."));
    EXPECT_EQ(controls->footer->text(), QString());
    // Differs from a table emptied by filters, where export stays enabled: here the result itself
    // has no controls to write.
    EXPECT_FALSE(controls->export_button->isEnabled());
}

TEST_F(ScanTabTest, AMasterThatFailsToParseEndsInErrorWithButtonsUsable) {
    // The braces are opened and never closed, so the file exists and passes the request checks,
    // and the fault shows itself only when the worker parses it.
    const fs::path broken = fixture_.dir.file("cfg/broken.txt", "groupFile\n{\n\t\"Eyes\"\n\t{\n");
    scan(fixture_.models, broken);
    EXPECT_EQ(tab()->status_label()->text(), QStringLiteral("Error"));
    EXPECT_TRUE(tab()->status_row()->isVisible());
    EXPECT_FALSE(tab()->progress_bar()->isVisible());
    // Just the beginning is compared, because the parser's own reason follows it.
    EXPECT_TRUE(last_message().startsWith(QStringLiteral("The selected Master file could not be parsed:\n\n")));
    EXPECT_EQ(tab()->report(), nullptr);
    EXPECT_TRUE(tab()->scan_button()->isEnabled());
    EXPECT_TRUE(tab()->results_body()->findChildren<QLabel*>().front()->text().startsWith("No scan results yet."));
}

TEST_F(ScanTabTest, FiltersSurviveClearAndTheNextScanWhileANewScanDeletesTheOldCache) {
    scan(fixture_.models);
    // Copied out of the tab before the second scan, which replaces the stored path and deletes
    // this file.
    const fs::path first_cache = *tab()->scan_cache_path();
    tab()->controls_panel()->search->setText(QStringLiteral("sm"));
    scan(fixture_.models);
    EXPECT_FALSE(fs::exists(first_cache));
    EXPECT_EQ(tab()->controls_panel()->search->text(), QStringLiteral("sm"));
    // Clearing removes the panel together with its search field, so the text "sm" has to be kept
    // outside the panel to be there after the next scan.
    QTest::mouseClick(tab()->controls_panel()->clear, Qt::LeftButton);
    EXPECT_EQ(tab()->controls_panel(), nullptr);
    EXPECT_EQ(tab()->status_label()->text(), QStringLiteral("Ready"));
    scan(fixture_.models);
    // Nobody types the search again here; the remembered "sm" is applied to the new rows and
    // leaves "smile".
    EXPECT_EQ(column_texts(tab()->controls_panel()->table, 0), (QStringList{"smile"}));
}

TEST_F(ScanTabTest, UnknownMessagesAreIgnoredAndAResultWithoutCacheExplainsItsSqliteExport) {
    // A kind outside the known ones is ignored.
    const auto surprise = static_cast<ScanMessageKind>(99);
    // Posted ahead of a real result, so the panels appearing below show that the queue is still
    // read after a message it does not know.
    tab()->queue()->post(ScanMessage{surprise, 0, 0, nullptr, std::nullopt, std::nullopt, {}});
    ASSERT_TRUE(window_.guard().try_start());  // as a scan request would
    // Runs the scan directly on this thread, which gives a genuine report but no cache. The reason
    // for that travels in the message and is quoted later by the SQLite export.
    auto report = std::make_shared<const scan::ScanReport>(scan::run_model_scan(fixture_.models));
    tab()->queue()->post(ScanMessage{
        ScanMessageKind::done, 0, 0, report, std::nullopt, std::string("structured capture unavailable: boom"), {}});
    // There is no direct poll here: the tab's own polling must pick the message up and release the
    // guard.
    ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
    ASSERT_NE(tab()->controls_panel(), nullptr);

    // Two questions are asked in turn, what to export and then in which format, so two answers are
    // queued.
    prompts_.choices = {std::string("full_scan_data"), std::string("sqlite")};
    prompts_.files = {text_of(fixture_.dir.path() / "out.sqlite")};
    QTest::mouseClick(tab()->controls_panel()->export_button, Qt::LeftButton);
    EXPECT_EQ(last_message(),
              QStringLiteral("SQLite export is unavailable for this scan result.\n\nReason: structured capture "
                             "unavailable: boom\n\nCurrent Results and the Full Scan Data TSV export remain "
                             "unaffected -- re-run Scan Models to try structured capture again."));
    EXPECT_FALSE(fs::exists(fixture_.dir.path() / "out.sqlite"));
}

TEST_F(ScanTabTest, TheIssuesDialogListsEachKindWithItsCountAndWholeTexts) {
    kt::ModelSpec old_model;
    // Version 37 is recognised but not supported, while the six-byte file below cannot be read at
    // all. They land under different tabs.
    old_model.version = 37;
    fixture_.dir.file("models/old/ancient.mdl", kt::build_model(old_model));
    fixture_.dir.file("models/old/tiny.mdl", std::string("IDST1\0", 6));
    scan(fixture_.models);
    QPushButton* view = button(tab()->results_body(), QStringLiteral("View Model Read Issues"));
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view, Qt::LeftButton);
    QDialog* dialog = nullptr;
    for (QDialog* candidate : window_.findChildren<QDialog*>()) {
        if (candidate->windowTitle() == QStringLiteral("Issues")) {
            dialog = candidate;
        }
    }
    ASSERT_NE(dialog, nullptr);
    auto* tabs = dialog->findChild<QTabWidget*>();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Incomplete (0)"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Unsupported (1)"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Failed (1)"));
    int none_labels = 0;
    for (const QLabel* label : tabs->findChildren<QLabel*>()) {
        none_labels += label->text() == QStringLiteral("(none)") ? 1 : 0;
    }
    // Unsupported and Failed have a row each, so the placeholder stands in the Incomplete tab
    // alone.
    EXPECT_EQ(none_labels, 1);
    EXPECT_EQ(testing_support::labels_not_named_by_their_text(*dialog), QStringList());
    EXPECT_EQ(dialog->size(), QSize(760, 420));

    // A reason wider than its column can be read: every cell has its whole
    // text as tool tip, and the column takes the width the dialog gains.
    tabs->setCurrentIndex(2);
    auto* failed = tabs->currentWidget()->findChild<QTableView*>();
    const QAbstractItemModel* cells = failed->model();
    ASSERT_EQ(cells->rowCount(), 1);
    const QString reason = cells->index(0, 1).data().toString();
    EXPECT_TRUE(reason.startsWith(QStringLiteral("bones: File is only 6 bytes;"))) << reason.toStdString();
    for (int column = 0; column < 2; ++column) {
        EXPECT_EQ(cells->index(0, column).data(Qt::ToolTipRole), cells->index(0, column).data());
    }
    dialog->resize(1400, 420);
    // Lets the layout react to the resize before the widths are read.
    QTest::qWait(20);
    EXPECT_EQ(failed->columnWidth(0), 340);
    // The path column stays at 340 while the dialog grows from 760 to 1400. About 1060 is then
    // left for the reason, less the margins, so 900 is a bound with room to spare.
    EXPECT_GT(failed->columnWidth(1), 900);
    dialog->close();
}

// The Issues dialog opens where there is something to read, and a long
// path keeps its file name in sight while a reason wraps.
TEST_F(ScanTabTest, TheIssuesDialogOpensOnTheFirstTabWithRowsAndKeepsFileNamesInSight) {
    const struct {
        const char* name;
        bool incomplete;
        bool unsupported;
        bool failed;
        // The tab expected in front: 0 for incomplete, 1 for unsupported, 2 for failed. With two
        // kinds present the lower index wins, as in the second case, where 1 comes before 2.
        int opened;
    } cases[] = {
        {"failed only", false, false, true, 2},
        {"unsupported and failed", false, true, true, 1},
        {"incomplete", true, false, true, 0},
    };
    for (const auto& c : cases) {
        scan::ScanReport report;
        report.target = fixture_.models;
        report.models_found = 3;
        // A folder name of 120 characters makes the path wider than its column. The path need not
        // exist, because the report is made by hand.
        const fs::path deep = fixture_.models / std::string(120, 'd') / "character_with_a_long_name.mdl";
        if (c.incomplete) {
            report.models.push_back({deep, scan::PARSE_STATUS_INCOMPLETE, "flexes: truncated", 49, 1, 0, 1, {}});
        }
        if (c.unsupported) {
            report.unsupported_models.emplace_back(deep, "version 37");
        }
        if (c.failed) {
            report.failed_models.emplace_back(deep, "bones: " + std::string(300, 'r'));
        }
        ASSERT_TRUE(show_finished_scan(report)) << c.name;
        // Opened directly from the report instead of through the button, so each round gets its
        // own dialog to look at.
        QDialog* dialog = open_read_issues_dialog(&window_, *tab()->report());
        auto* tabs = dialog->findChild<QTabWidget*>();
        EXPECT_EQ(tabs->currentIndex(), c.opened) << c.name;
        QTableView* table = tabs->currentWidget()->findChild<QTableView*>();
        ASSERT_NE(table, nullptr);
        EXPECT_TRUE(table->wordWrap()) << c.name;
        // Rows are at least two text lines high even for a reason as short as "version 37".
        EXPECT_GE(table->rowHeight(0), 2 * QFontMetrics(table->font()).lineSpacing()) << c.name;
        EXPECT_NE(table->itemDelegateForColumn(0), nullptr) << c.name;  // the path's, cut in the middle
        dialog->close();
    }
}

// Adds the export steps to the scan fixture. The command line program serves as the reference for
// the bytes, and the helpers queue the answers that the export dialogs will take.
class ScanExportTest : public ScanTabTest {
protected:
    // Runs korvel-cli with the arguments; true when it exits 0.
    static bool run_cli(const QStringList& arguments) { return testing_support::cli_exit_status(arguments) == 0; }

    // Answers the export dialogs with the choices and the path, and waits for the export.
    void start_export(const std::vector<std::optional<std::string>>& choices, const fs::path& path) {
        // Replaces the queue rather than adding to it, so answers left by an earlier export cannot
        // be taken by this one.
        prompts_.choices.assign(choices.begin(), choices.end());
        prompts_.files = {text_of(path)};
        QTest::mouseClick(tab()->controls_panel()->export_button, Qt::LeftButton);
        // The SQLite export works in the background and holds the guard. The text exports are
        // finished when the click returns, so for them the wait ends at once.
        ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
    }

    // The path must already have its final extension, because the message names the file really
    // written. Tests in which the export changes the name call start_export() and compare for
    // themselves.
    void export_as(const std::vector<std::optional<std::string>>& choices, const fs::path& path) {
        start_export(choices, path);
        EXPECT_EQ(last_message(), QStringLiteral("Exported: ") + text_of(path));
    }
};

TEST_F(ScanExportTest, EveryExportWritesTheSameBytesAsTheCommandLine) {
    const auto corpus = kt::corpus_dir();
    if (!corpus) {
        GTEST_SKIP() << "corpus not present";
    }
    const fs::path target = *corpus / "models/tf";
    const fs::path master = *corpus / "masters/tf/cfg/sfm_defaultanimationgroups.txt";
    const kt::TempDir out;
    const QStringList arguments{QStringLiteral("scan"),           text_of(target),
                                QStringLiteral("--master"),       text_of(master),
                                QStringLiteral("--controls-txt"), text_of(out.path() / "cli.txt"),
                                QStringLiteral("--controls-tsv"), text_of(out.path() / "cli.tsv"),
                                QStringLiteral("--full-tsv"),     text_of(out.path() / "cli_full.tsv")};
    ASSERT_TRUE(run_cli(arguments));
    scan(target, master);
    // An export of the current results writes the rows in view. The default filter would leave out
    // the controls that match the Master, and the files could not equal those of the command line.
    tab()->controls_panel()->master_filter->setCurrentText(QStringLiteral("All controls"));

    export_as({std::string("current_results")}, out.path() / "window.txt");
    // The extension chooses between plain text and TSV. Written in capitals it must still select
    // TSV and be kept in the file name as given.
    export_as({std::string("current_results")}, out.path() / "window.TSV");
    export_as({std::string("full_scan_data"), std::string("tsv")}, out.path() / "window_full.tsv");
    EXPECT_EQ(read_bytes(out.path() / "window.txt"), read_bytes(out.path() / "cli.txt"));
    EXPECT_EQ(read_bytes(out.path() / "window.TSV"), read_bytes(out.path() / "cli.tsv"));
    EXPECT_EQ(read_bytes(out.path() / "window_full.tsv"), read_bytes(out.path() / "cli_full.tsv"));
    EXPECT_EQ(prompts_.save_titles.front(), QStringLiteral("Export Results"));
    EXPECT_EQ(prompts_.asked.front().title, QStringLiteral("Export"));
    EXPECT_EQ(prompts_.asked.front().question, QStringLiteral("What would you like to export?"));
}

TEST_F(ScanExportTest, TheMissingControlsSnippetIsOfferedWithAMasterAndMatchesTheCommandLine) {
    const auto corpus = kt::corpus_dir();
    if (!corpus) {
        GTEST_SKIP() << "corpus not present";
    }
    const fs::path target = *corpus / "models/tf";
    const fs::path master = *corpus / "masters/tf/cfg/sfm_defaultanimationgroups.txt";
    const kt::TempDir out;
    ASSERT_TRUE(run_cli({QStringLiteral("scan"), text_of(target), QStringLiteral("--master"), text_of(master),
                         QStringLiteral("--missing-snippet"), text_of(out.path() / "cli_snippet.txt")}));
    scan(target, master);
    // The path has no extension, so this also shows that a snippet gets .txt.
    start_export({std::string("missing_snippet")}, out.path() / "window_snippet");
    EXPECT_EQ(last_message(), QStringLiteral("Exported: ") + text_of(out.path() / "window_snippet.txt"));
    EXPECT_EQ(read_bytes(out.path() / "window_snippet.txt"), read_bytes(out.path() / "cli_snippet.txt"));
    // The two standard choices, the snippet, then the health check's problems.
    ASSERT_EQ(prompts_.asked.front().options.size(), 4U);
    EXPECT_EQ(prompts_.asked.front().options[2].label, QStringLiteral("Missing controls as a Master snippet"));
    EXPECT_EQ(prompts_.asked.front().options[3].label, QStringLiteral("Problems (TSV)"));

    scan(target);  // without a Master no snippet: the two standard choices and the problems
    // An empty answer cancels the question, but the recorder has by then stored the options it
    // offered, which is all that is needed here.
    prompts_.choices = {std::nullopt};
    QTest::mouseClick(tab()->controls_panel()->export_button, Qt::LeftButton);
    EXPECT_EQ(prompts_.asked.back().options.size(), 3U);
}

TEST_F(ScanExportTest, ASnippetWithNothingMissingIsNotWritten) {
    // Lists "root" and "lid", the two controls that gamma.mdl has, so nothing is missing.
    const fs::path full_master = fixture_.dir.file(
        "cfg2/sfm_defaultanimationgroups.txt",
        "groupFile\n{\n\t\"All\"\n\t{\n\t\t\"control\"\t\t\"root\"\n\t\t\"control\"\t\t\"lid\"\n\t}\n}\n");
    scan(fixture_.models / "props" / "gamma.mdl", full_master);
    prompts_.choices = {std::string("missing_snippet")};
    QTest::mouseClick(tab()->controls_panel()->export_button, Qt::LeftButton);
    EXPECT_EQ(last_message(),
              QStringLiteral("The Master lists every control of this scan: there is no missing control to add."));
    // The refusal comes before a path is asked for, so the user does not choose a file that will
    // not be written.
    EXPECT_TRUE(prompts_.save_titles.empty());
}

TEST_F(ScanExportTest, SqliteExportPreparesUntilOneSucceedsThenOnlyPublishes) {
    scan(fixture_.models, fixture_.master);
    // The parent folder does not exist, so writing fails although the scan result is in order.
    const fs::path unwritable = fixture_.dir.path() / "missing" / "out.sqlite";
    start_export({std::string("full_scan_data"), std::string("sqlite")}, unwritable);
    EXPECT_TRUE(last_message().startsWith(QStringLiteral("Could not write the export file:\n") + text_of(unwritable) +
                                          QStringLiteral("\n\n")));
    EXPECT_FALSE(fs::exists(unwritable));
    EXPECT_TRUE(tab()->controls_panel()->export_button->isEnabled());

    // A name with another extension gets the SQLite one.
    start_export({std::string("full_scan_data"), std::string("sqlite")}, fixture_.dir.path() / "first.tsv");
    const fs::path first = fixture_.dir.path() / "first.sqlite";
    EXPECT_EQ(last_message(), QStringLiteral("Exported: ") + text_of(first));
    // The cache is prepared once, by the first export that succeeds. Later ones just publish it
    // again, which is why the two files are equal byte for byte.
    EXPECT_TRUE(tab()->cache_prepared());
    const fs::path second = fixture_.dir.path() / "second.sqlite";
    start_export({std::string("full_scan_data"), std::string("sqlite")}, second);
    EXPECT_EQ(last_message(), QStringLiteral("Exported: ") + text_of(second));
    EXPECT_EQ(read_bytes(first), read_bytes(second));
    // The last question asked is the one about the format, the second of the two steps.
    EXPECT_EQ(prompts_.asked.back().title, QStringLiteral("Export Full Scan Data"));
    EXPECT_EQ(prompts_.asked.back().question, QStringLiteral("Export format:"));
}

TEST_F(ScanExportTest, ClearResultsDuringAnSqliteExportKeepsTheCacheUntilTheExportEnds) {
    scan(fixture_.models, fixture_.master);
    // Remembered here because Clear takes the result away while the file still has to be watched.
    const fs::path cache = *tab()->scan_cache_path();
    prompts_.choices = {std::string("full_scan_data"), std::string("sqlite")};
    const fs::path destination = fixture_.dir.path() / "during.sqlite";
    prompts_.files = {text_of(destination)};
    QTest::mouseClick(tab()->controls_panel()->export_button, Qt::LeftButton);
    EXPECT_EQ(tab()->status_label()->text(), QString::fromUtf8("Preparing SQLite export\u2026"));
    // Export and scan are blocked by the running operation, but Clear is not, which is what makes
    // the next step possible.
    EXPECT_FALSE(tab()->controls_panel()->export_button->isEnabled());
    EXPECT_FALSE(tab()->scan_button()->isEnabled());
    QTest::mouseClick(tab()->controls_panel()->clear, Qt::LeftButton);
    // The export reads from this cache. Clearing drops the result from view at once but puts off
    // deleting the file until the worker has finished with it.
    EXPECT_TRUE(fs::exists(cache));
    ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
    EXPECT_EQ(last_message(), QStringLiteral("Exported: ") + text_of(destination));
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_TRUE(tab()->scan_button()->isEnabled());
}

TEST_F(ScanExportTest, CancelDuringAnSqliteExportKeepsTheResultAndWritesNothing) {
    scan(many_models(fixture_), fixture_.master);
    const fs::path cache = *tab()->scan_cache_path();
    prompts_.choices = {std::string("full_scan_data"), std::string("sqlite")};
    const fs::path destination = fixture_.dir.path() / "cancelled.sqlite";
    prompts_.files = {text_of(destination)};
    // The export's worker waits until Cancel has been clicked, so that a fast
    // export cannot finish first.
    std::promise<void> clicked;
    // The same gate serves scans and exports, so it is set after the scan has finished; set
    // earlier it would hold the scan itself.
    tab()->set_worker_gate([released = clicked.get_future().share()] { released.wait(); });
    QTest::mouseClick(tab()->controls_panel()->export_button, Qt::LeftButton);
    ASSERT_TRUE(tab()->cancel_button()->isVisible());
    QTest::mouseClick(tab()->cancel_button(), Qt::LeftButton);
    clicked.set_value();
    ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
    tab()->set_worker_gate({});

    EXPECT_EQ(tab()->status_label()->text(), QStringLiteral("Export cancelled"));
    EXPECT_FALSE(tab()->cancel_button()->isVisible());
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_FALSE(fs::exists(destination));
    // The cache belongs to the scan result and not to the export, so cancelling keeps it. It is
    // still not marked as prepared, and the next export has to do that work.
    EXPECT_TRUE(fs::exists(cache));
    EXPECT_FALSE(tab()->cache_prepared());
    ASSERT_NE(tab()->controls_panel(), nullptr);
    EXPECT_TRUE(tab()->controls_panel()->export_button->isEnabled());

    // The same result and destination are used again, which shows that the cancelled attempt left
    // nothing in the way.
    export_as({std::string("full_scan_data"), std::string("sqlite")}, destination);
    EXPECT_TRUE(tab()->cache_prepared());
}

TEST_F(ScanExportTest, AFailedTextExportLeavesNothingAtThePath) {
    scan(fixture_.models);
    const fs::path folder = fixture_.dir.path() / "taken.txt";
    // A folder with something in it has the chosen name, so the export cannot put its file there,
    // and a replacement by renaming fails as well.
    fs::create_directories(folder / "inside");
    prompts_.choices = {std::string("current_results")};
    prompts_.files = {text_of(folder)};
    QTest::mouseClick(tab()->controls_panel()->export_button, Qt::LeftButton);
    EXPECT_TRUE(last_message().startsWith(QStringLiteral("Could not write the export file:\n") + text_of(folder) +
                                          QStringLiteral("\n\n")));
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    std::vector<fs::path> left;
    // Looks at the top level alone, where a temporary file beside the destination would show up as
    // a fourth entry.
    for (const auto& entry : fs::directory_iterator(fixture_.dir.path())) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left.size(), 3U) << "no staging file stays behind";  // models, cfg, taken.txt
}

}  // namespace
}  // namespace korvel::app
