/*
 * Drives the comparison tab of a real main window with simulated clicks, keys and drops, then
 * checks its labels, tables, dialogs, clipboard and exported files. A comparison starts from two
 * path entries, runs while the shared operation guard is held, and ends when the tab has handled
 * the worker's message; tests wait for the guard to be idle before they look at the result.
 * Prompts never reach a person: the recorder answers them from queues and keeps the messages for
 * checking. Tests on generated files run everywhere, while those that expect exact counts and
 * names need two corpus models and skip without them.
 */
#include "app/compare_tab.h"
#include "app/main_window.h"
#include "app/scan_tab.h"
#include "app_fixture.h"
#include "support/platform_facts.h"
#include "compare/diff_report.h"
#include "presentation/comparison_rows.h"
#include "window_checks.h"

#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
namespace kt = korvel::testing;
using testing_support::column_texts;
using testing_support::headings;
using testing_support::IsolatedSettings;
using testing_support::PromptRecorder;
using testing_support::read_bytes;
using testing_support::text_of;

// Expected at start-up, after a failed comparison and after Clear Results, so it doubles as the
// sign that no result is held.
const QString EMPTY_BEFORE = QStringLiteral("No comparison yet.\nChoose an old and new model, then compare.");
// Takes the place of the text above once a report exists but no section has been selected yet.
const QString NO_SECTION = QStringLiteral("Select a section on the left to view its changes.");

// Scout against the Half-Life 2 citizen: two player models of different games.
struct CorpusPair {
    fs::path scout;
    fs::path male_07;
};

// Gives the two corpus paths only when the corpus folder is known and both files exist. On any gap
// it returns nothing, so the callers skip their test instead of failing on a machine without the
// corpus.
std::optional<CorpusPair> corpus_pair() {
    const auto corpus = kt::corpus_dir();
    if (!corpus) {
        return std::nullopt;
    }
    CorpusPair pair{*corpus / "models/tf/models/player/scout.mdl",
                    *corpus / "models/lambdagon/models/player/rebel/male_07_playermodel.mdl"};
    if (!fs::exists(pair.scout) || !fs::exists(pair.male_07)) {
        return std::nullopt;
    }
    return pair;
}

// The dialog with this title among the window's, or null.
QDialog* dialog_titled(const QWidget& window, const QString& title) {
    // The search goes through all descendants, and a closed dialog can remain a child until it is
    // deleted. The visibility check is what lets a test assert that a dialog has gone.
    for (QDialog* dialog : window.findChildren<QDialog*>()) {
        if (dialog->windowTitle() == title && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Selects by content, because a row's number depends on the current sort and filters. The match is
// on the whole text of column 0, and the first hit wins.
void select_row_with(QTableView* table, const QString& first_cell) {
    const auto row = column_texts(table, 0).indexOf(first_cell);
    // A missing name gives -1. The failed assertion leaves only this helper, so the calling test
    // goes on with whatever selection it had before.
    ASSERT_GE(row, 0) << first_cell.toStdString();
    table->selectRow(static_cast<int>(row));
}

// Gives each test its own settings folder, prompt recorder and visible window with the comparison
// tab in front, so no test sees another's paths, messages or filters.
class CompareTabTest : public ::testing::Test {
protected:
    // The window must really be shown and this tab be the current one. QWidget::isVisible is false
    // for anything under a hidden parent or on a tab page behind another, so without these steps
    // the visibility checks would fail whatever the tab did.
    void SetUp() override {
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        window_.tabs()->setCurrentIndex(1);
    }

    // Looks the tab up in the window at each call; the window keeps it, and the tests hold no
    // pointer of their own.
    DiffGuiApp* tab() { return window_.compare_tab(); }

    // Fills both entries, clicks "Compare Models" and waits for the result.
    void compare(const fs::path& old_model, const fs::path& new_model) {
        // Takes the same road as a person: the texts go into the entries and the button starts the
        // work. Nothing is passed to the tab directly, so reading and checking the paths is part
        // of every test that calls this.
        tab()->old_entry()->setText(text_of(old_model));
        tab()->new_entry()->setText(text_of(new_model));
        QTest::mouseClick(tab()->compare_button(), Qt::LeftButton);
        // The click only starts the comparison; labels and tables are ready once the guard is idle
        // again. A time-out leaves this helper but not the calling test, which is why several
        // tests then assert that a report exists.
        ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
    }

    // Fails with the section's key in the message when the tab cannot select it, for instance when
    // its row is not there to be selected.
    void select(compare::SectionKey key) { ASSERT_TRUE(tab()->select_section(key)) << compare::section_key_text(key); }

    // Gives an empty text when nothing was recorded, so a comparison with an expected message
    // fails plainly instead of reading the back of an empty vector.
    QString last_message() const { return prompts_.messages.empty() ? QString() : prompts_.messages.back().text; }

    // The order of these three matters. Members are built top to bottom and destroyed in reverse,
    // so the settings folder and the recorder are in place before the window exists and outlast
    // it.
    IsolatedSettings settings_;
    PromptRecorder prompts_;
    MainWindow window_;
};

// Pins the state before any comparison: one hint text, no tables on the right, and only the filter
// row of the change view.
TEST_F(CompareTabTest, OpensWithoutAResultOrStatusAndWithOnlyTheChangeFilters) {
    EXPECT_FALSE(tab()->status_row()->isVisible());
    EXPECT_TRUE(tab()->empty_label()->isVisible());
    EXPECT_EQ(tab()->empty_label()->text(), EMPTY_BEFORE);
    EXPECT_FALSE(tab()->change_table()->isVisible());
    EXPECT_FALSE(tab()->full_list_table()->isVisible());
    EXPECT_TRUE(tab()->change_filter_row()->isVisible());
    EXPECT_FALSE(tab()->overlap_filter_row()->isVisible());
    EXPECT_FALSE(tab()->full_list_switch()->isVisible());
    EXPECT_TRUE(tab()->compare_button()->isEnabled());
    // These four need either a result or a selected row, and there is neither yet. Compare and
    // Clear need nothing and stay enabled.
    for (QPushButton* button : {tab()->comparison_details_button(), tab()->export_button(), tab()->details_button(),
                                tab()->copy_name_button()}) {
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    }
    EXPECT_TRUE(tab()->clear_button()->isEnabled());
    EXPECT_EQ(headings(tab()->section_table()), (QStringList{"Section", "Changes"}));
    EXPECT_EQ(tab()->footer_label()->text(), QString());
}

TEST_F(CompareTabTest, InvalidRequestsShowTheirMessageAndChangeNothing) {
    const kt::TempDir dir;
    // The content does not matter here, only that the path exists: each request below is turned
    // down on its paths alone, before a model is read.
    const fs::path model = dir.file("old.mdl", "not a model");
    const QString missing = text_of(dir.path() / "gone.mdl");
    struct Case {
        QString old_path;
        QString new_path;
        QString message;
    };
    // Each case stops at one check: an empty old path, a new path of blanks only, a missing file
    // on either side, and a folder paired with a file. In the last one the message names the path
    // that is not the folder, so it ends with the old model's path although it opens with the new
    // one.
    const Case cases[] = {
        {QString(), text_of(model), QStringLiteral("Choose both an Old Model and a New Model first.")},
        {text_of(model), QStringLiteral("   "), QStringLiteral("Choose both an Old Model and a New Model first.")},
        {missing, text_of(model), QStringLiteral("Old Model path does not exist:\n") + missing},
        {text_of(model), missing, QStringLiteral("New Model path does not exist:\n") + missing},
        // A folder beside a model file is neither comparison.
        {text_of(model), text_of(dir.path()),
         QStringLiteral("New Model is a folder but Old Model is not:\n") + text_of(model) +
             QStringLiteral("\n\nChoose two folders or two model files.")},
    };
    for (const Case& c : cases) {
        tab()->old_entry()->setText(c.old_path);
        tab()->new_entry()->setText(c.new_path);
        // Return in an entry must start the same checks as the button.
        QTest::keyClick(tab()->new_entry(), Qt::Key_Return);
        // Reading the back of an empty vector is undefined, so the test stops here if no message
        // came.
        ASSERT_FALSE(prompts_.messages.empty());
        EXPECT_EQ(prompts_.messages.back().text, c.message);
        EXPECT_EQ(prompts_.messages.back().title, QStringLiteral("Korvel"));
        EXPECT_EQ(prompts_.messages.back().kind, MessageKind::error);
        // A refused request must not leave the guard taken, or both tabs would stay blocked.
        EXPECT_FALSE(window_.guard().running());
    }
    // Paths are remembered only for a request that was accepted; a refused one leaves no settings
    // file at all.
    EXPECT_FALSE(fs::exists(settings_.dir() / "gui_config.json"));
    EXPECT_FALSE(tab()->status_row()->isVisible());
}

TEST_F(CompareTabTest, ShowInFolderWithoutAPathSaysSoAndCopyDoesNothing) {
    // A known text on the clipboard makes "nothing was copied" something that can be checked.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // Blanks count as no path, both for showing the folder and for copying.
    tab()->old_entry()->setText(QStringLiteral("  "));
    QTest::mouseClick(tab()->old_row().show_in_folder, Qt::LeftButton);
    EXPECT_EQ(last_message(), QStringLiteral("No path is set."));
    QTest::mouseClick(tab()->old_row().copy_path, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    // The path is copied without the blanks around it and with the platform's separators, so the
    // expected text has backslashes on Windows and is unchanged elsewhere. The path need not exist
    // to be copied.
    tab()->new_entry()->setText(QStringLiteral(" /some/where/new.mdl "));
    QTest::mouseClick(tab()->new_row().copy_path, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QDir::toNativeSeparators(QStringLiteral("/some/where/new.mdl")));
}

TEST_F(CompareTabTest, TheGuardIsSharedWithTheScanTab) {
    const kt::TempDir dir;
    const fs::path model = dir.file("a.mdl", "not a model");
    // The test takes the guard itself, which blocks both tabs for as long as it likes without
    // depending on how fast a real scan runs.
    ASSERT_TRUE(window_.guard().try_start());  // as a running scan does
    EXPECT_FALSE(tab()->compare_button()->isEnabled());
    EXPECT_FALSE(window_.scan_tab()->scan_button()->isEnabled());
    tab()->old_entry()->setText(text_of(model));
    tab()->new_entry()->setText(text_of(model));
    // Return does not go through the disabled button, so starting a comparison has to ask the
    // guard as well. Without that, a second operation could run beside the first.
    QTest::keyClick(tab()->old_entry(), Qt::Key_Return);
    // Runs the event loop for a moment, so a message or a result from a wrongly started comparison
    // would have time to appear before the checks.
    QTest::qWait(150);
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_EQ(tab()->report(), nullptr);
    EXPECT_FALSE(tab()->status_row()->isVisible());
    EXPECT_FALSE(fs::exists(settings_.dir() / "gui_config.json"));
    // Releasing the guard must enable the button again by itself, with no further action on the
    // tab.
    window_.guard().finish();
    EXPECT_TRUE(tab()->compare_button()->isEnabled());

    // A comparison holds the guard, so the scan tab waits for it.
    QTest::mouseClick(tab()->compare_button(), Qt::LeftButton);
    // The entries still hold the paths typed above, so this is a real comparison of one file with
    // itself. The busy state is checked straight after the click, before the wait lets the tab
    // handle the result.
    EXPECT_TRUE(window_.guard().running());
    EXPECT_FALSE(window_.scan_tab()->scan_button()->isEnabled());
    EXPECT_FALSE(tab()->compare_button()->isEnabled());
    EXPECT_TRUE(tab()->status_row()->isVisible());
    EXPECT_EQ(tab()->status_label()->text(), QString::fromUtf8("Comparing models\u2026"));
    EXPECT_TRUE(tab()->progress_bar()->isVisible());
    // A maximum of 0, with the minimum also 0, makes Qt draw a busy bar without a percentage.
    EXPECT_EQ(tab()->progress_bar()->maximum(), 0);
    ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
    EXPECT_TRUE(window_.scan_tab()->scan_button()->isEnabled());
    EXPECT_TRUE(tab()->compare_button()->isEnabled());
    // On success the status row goes away; after an error it stays.
    EXPECT_FALSE(tab()->status_row()->isVisible());
}

TEST_F(CompareTabTest, AFileThatIsNoModelComparesWithEverySectionNotComparable) {
    const kt::TempDir dir;
    const fs::path junk = dir.file("junk.mdl", "not a model at all");
    // An unreadable file is not an error of the comparison: a report still comes back, with the
    // reason kept in each section.
    compare(junk, junk);
    ASSERT_NE(tab()->report(), nullptr);
    EXPECT_EQ(tab()->old_version_label()->text(), QStringLiteral("MDL version unknown"));
    EXPECT_EQ(tab()->new_name_label()->text(), QStringLiteral("junk.mdl"));
    // Eleven is the number of sections in the table, so this says that each of them is marked and
    // none shows a count such as 0, which would read as "no changes".
    EXPECT_EQ(column_texts(tab()->section_table(), 1), QStringList(11, QStringLiteral("Not comparable")));
    EXPECT_EQ(tab()->bones_count_label()->text(), QStringLiteral("not comparable"));
    select(compare::SectionKey::bones);
    EXPECT_TRUE(tab()->reason_label()->text().startsWith(QString::fromUtf8("Not comparable \u2014 ")));
    // The change view keeps its empty table under the reason, and the footer counts 0 of 0.
    EXPECT_TRUE(tab()->change_table()->isVisible());
    EXPECT_EQ(tab()->change_table()->model()->rowCount(), 0);
    EXPECT_EQ(tab()->footer_label()->text(), QStringLiteral("0 shown / 0 total for this section"));
    // The full list view behaves differently: with no list to show, the table gives way to the
    // empty label, which carries the reason, and the counts and the footer are blank.
    tab()->full_list_switch()->setChecked(true);
    EXPECT_FALSE(tab()->full_list_table()->isVisible());
    EXPECT_TRUE(tab()->empty_label()->text().startsWith(QString::fromUtf8("Not comparable")));
    EXPECT_EQ(tab()->overlap_counts_label()->text(), QString());
    EXPECT_EQ(tab()->footer_label()->text(), QString());
}

// A model that cannot be read is never "no differences": the headline says
// which and why, whichever side it is on, and the other sections stay as
// the comparison gives them.
TEST_F(CompareTabTest, AModelThatCannotBeReadHeadsTheResultWithWhichAndWhy) {
    const kt::TempDir dir;
    // Two different ways to be unreadable: this text does not begin with a model signature, while
    // the next file has four signature bytes and nothing after them. The first reason is checked
    // word for word, the second only up to the colon.
    const fs::path text = dir.file("notes.txt", std::string(200, 'x'));
    const fs::path tiny = dir.file("tiny.mdl", "IDST");
    // A generated model from the default spec is the readable partner, so the headline can blame
    // exactly one side at a time.
    const fs::path model = dir.file("model.mdl", kt::build_model(kt::ModelSpec{}));
    const QString not_mdl = QStringLiteral("First 4 bytes are not a recognized Source MDL signature");
    compare(text, model);
    EXPECT_EQ(tab()->summary_label()->text(), QStringLiteral("The old model could not be read: ") + not_mdl);
    compare(model, text);
    EXPECT_EQ(tab()->summary_label()->text(), QStringLiteral("The new model could not be read: ") + not_mdl);
    compare(text, tiny);
    // With both sides unreadable the headline has one line for each, the old model first.
    const QStringList lines = tab()->summary_label()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("The old model could not be read: ") + not_mdl);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("The new model could not be read: "))) << lines[1].toStdString();
    // The readable model against itself shows that the headline returns to the usual wording and
    // that nothing of the earlier failures is left over.
    compare(model, model);
    EXPECT_TRUE(tab()->summary_label()->text().startsWith(QStringLiteral("No factual structural differences")));
}

TEST_F(CompareTabTest, AnErrorShowsTheStatusAndItsMessageAndLeavesTheResultsCleared) {
    // Stands in for a worker that failed: the guard is taken by hand and the error is put in the
    // tab's queue, which is where the tab picks up its messages.
    ASSERT_TRUE(window_.guard().try_start());
    tab()->queue()->post({CompareMessageKind::error, nullptr, "Could not compare models:\n\nboom"});
    // The test never calls finish, so the guard can become idle only because the tab released it
    // while handling the error.
    ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
    // The status row stays on screen with "Error" and without the progress bar, until Clear
    // Results takes it away.
    EXPECT_TRUE(tab()->status_row()->isVisible());
    EXPECT_EQ(tab()->status_label()->text(), QStringLiteral("Error"));
    EXPECT_FALSE(tab()->progress_bar()->isVisible());
    EXPECT_EQ(last_message(), QStringLiteral("Could not compare models:\n\nboom"));
    EXPECT_EQ(tab()->empty_label()->text(), EMPTY_BEFORE);
    QTest::mouseClick(tab()->clear_button(), Qt::LeftButton);
    EXPECT_FALSE(tab()->status_row()->isVisible());
}

TEST_F(CompareTabTest, ScoutAgainstTheCitizenShowsTheRollupCountsAndSections) {
    const auto pair = corpus_pair();
    if (!pair) {
        GTEST_SKIP() << "corpus not present";
    }
    compare(pair->scout, pair->male_07);
    ASSERT_NE(tab()->report(), nullptr);
    // The whole file is compared byte for byte: the old path comes first, the indent is two
    // spaces, line ends are the platform's and there is none after the closing brace.
    EXPECT_EQ(read_bytes(settings_.dir() / "gui_config.json"),
              korvel::testing::native_line_ends("{\n  \"diff_old_path\": \"" + korvel::testing::json_path_text(pair->scout) +
                                                "\",\n  \"diff_new_path\": \"" +
                                                korvel::testing::json_path_text(pair->male_07) + "\"\n}"));
    EXPECT_FALSE(tab()->status_row()->isVisible());
    EXPECT_EQ(tab()->old_name_label()->text(), QStringLiteral("scout.mdl"));
    EXPECT_EQ(tab()->new_name_label()->text(), QStringLiteral("male_07_playermodel.mdl"));
    EXPECT_EQ(tab()->old_version_label()->text(), QStringLiteral("MDL v49"));
    EXPECT_EQ(tab()->new_version_label()->text(), QStringLiteral("MDL v48"));
    // The headline follows from the table further down: 146 + 0 + 146 + 72 + 93 + 28 = 485
    // changes. Five of those six counts are above zero, so five sections are affected; Hierarchy,
    // with 0, is comparable but not counted. The other five sections cannot be compared.
    EXPECT_EQ(tab()->summary_label()->text(),
              QString::fromUtf8("485 structural changes \u00b7 5 sections affected \u00b7 5 not comparable"));
    // The two numbers add up to the 146 of the Bones section: 68 + 78.
    EXPECT_EQ(tab()->bones_count_label()->text(), QString::fromUtf8("68 added \u00b7 78 removed"));
    EXPECT_TRUE(tab()->comparison_details_button()->isEnabled());
    EXPECT_TRUE(tab()->export_button()->isEnabled());
    EXPECT_EQ(column_texts(tab()->section_table(), 0),
              (QStringList{"Bones", "Hierarchy", "Procedural", "Flex Controls", "Underlying Flex Controllers",
                           "Attachments", "Hitboxes", "IK Chains", "Bodygroups", "Skins", "Materials"}));
    // Listed in the same order as the names above, so the values pair up row by row.
    EXPECT_EQ(column_texts(tab()->section_table(), 1),
              (QStringList{"146", "0", "146", "72", "93", "28", "Not comparable", "Not comparable", "Not comparable",
                           "Not comparable", "Not comparable"}));
    // There is a result now, so the hint asks for a section and no longer for models.
    EXPECT_EQ(tab()->empty_label()->text(), NO_SECTION);

    // The section filters hide rows while the right column keeps its section.
    select(compare::SectionKey::bones);
    // Unticking this hides the six comparable sections, Bones among them, and leaves the five
    // others. The selected row has gone from the table, yet the current section must not change
    // with it.
    tab()->show_comparable()->setChecked(false);
    EXPECT_EQ(tab()->section_table()->model()->rowCount(), 5);
    EXPECT_EQ(tab()->current_section(), std::optional<compare::SectionKey>(compare::SectionKey::bones));
    EXPECT_TRUE(tab()->change_table()->isVisible());
    tab()->show_not_comparable()->setChecked(false);
    EXPECT_EQ(tab()->section_table()->model()->rowCount(), 0);
    tab()->show_comparable()->setChecked(true);
    tab()->show_not_comparable()->setChecked(true);
    // With both filters back on, all eleven rows return, so filtering hides rows and does not drop
    // them.
    EXPECT_EQ(tab()->section_table()->model()->rowCount(), 11);
}

TEST_F(CompareTabTest, TheTableModelsKeepTheItemModelRulesAcrossSectionsAndViews) {
    const auto pair = corpus_pair();
    if (!pair) {
        GTEST_SKIP() << "corpus not present";
    }
    compare(pair->scout, pair->male_07);
    // The testers are attached once the tables hold data, and they watch only while they live.
    // They have to stay in this variable to the end of the test; a discarded result would end the
    // watch at once.
    const auto testers = testing_support::watch_table_models(*tab());
    ASSERT_EQ(testers.size(), 4U);  // sections, changes, full list, and the folder mode's pairs
    using enum compare::SectionKey;
    // Each round resets the change model with another section's rows, then filters, sorts and
    // removes the filter, so these changes also meet in combination and not only one by one.
    for (const compare::SectionKey key : {bones, hierarchy, flex_ui, attachments, hitboxes}) {
        select(key);
        tab()->change_search()->setText(QStringLiteral("a"));
        // Emits the header's signal directly, so no pixel position is involved and the heading
        // does not have to be in view.
        emit tab()->change_table()->horizontalHeader()->sectionClicked(0);
        tab()->change_search()->clear();
    }
    select(compare::SectionKey::flex_ui);
    // The same treatment for the full list, whose model is a different one; sorting by the two
    // presence columns adds many equal values.
    tab()->full_list_switch()->setChecked(true);
    tab()->overlap_search()->setText(QStringLiteral("e"));
    emit tab()->full_list_table()->horizontalHeader()->sectionClicked(1);
    emit tab()->full_list_table()->horizontalHeader()->sectionClicked(2);
    tab()->overlap_search()->clear();
    select(compare::SectionKey::bones);
    // Takes the selected section's row out of its table and puts it back.
    tab()->show_comparable()->setChecked(false);
    tab()->show_comparable()->setChecked(true);
    // Clearing is the last change the testers see, with all rows removed.
    QTest::mouseClick(tab()->clear_button(), Qt::LeftButton);
    EXPECT_EQ(tab()->section_table()->model()->rowCount(), 0);
}

TEST_F(CompareTabTest, SelectingSectionsSwitchesBetweenTheChangeAndFullListViews) {
    const auto pair = corpus_pair();
    if (!pair) {
        GTEST_SKIP() << "corpus not present";
    }
    compare(pair->scout, pair->male_07);
    select(compare::SectionKey::bones);
    EXPECT_EQ(headings(tab()->change_table()), (QStringList{"Change", "Bone Name"}));
    EXPECT_EQ(tab()->footer_label()->text(), QStringLiteral("146 shown / 146 total for this section"));
    EXPECT_EQ(column_texts(tab()->change_table(), 1).front(), QStringLiteral("ValveBiped.Anim_Attachment_LH"));
    EXPECT_TRUE(tab()->full_list_switch()->isVisible());
    EXPECT_EQ(tab()->full_list_switch()->text(), QStringLiteral("Full Bone list"));
    EXPECT_FALSE(tab()->full_list_switch()->isChecked());
    EXPECT_FALSE(tab()->details_button()->isEnabled());

    // The switch exchanges the whole right side: another table, another filter row, another search
    // label and other footer words.
    tab()->full_list_switch()->setChecked(true);
    EXPECT_TRUE(tab()->showing_full_list());
    EXPECT_TRUE(tab()->full_list_table()->isVisible());
    EXPECT_FALSE(tab()->change_table()->isVisible());
    EXPECT_FALSE(tab()->change_filter_row()->isVisible());
    EXPECT_TRUE(tab()->overlap_filter_row()->isVisible());
    EXPECT_EQ(tab()->overlap_search_label()->text(), QStringLiteral("Search bones:"));
    EXPECT_EQ(headings(tab()->full_list_table()), (QStringList{"Bone Name", "Old Model", "New Model"}));
    const compare::ControlOverlap& bones = tab()->report()->bone_overlap;
    // Each bone is in exactly one of the three groups, so the sum is the number of rows in the
    // unfiltered list.
    const auto total = bones.shared.size() + bones.old_only.size() + bones.new_only.size();
    // What is old only here was "removed" in the rollup and what is new only was "added", hence
    // the same 78 and 68. The shared number is taken from the report, not fixed in the test.
    EXPECT_EQ(tab()->overlap_counts_label()->text(),
              QString::fromUtf8("%1 in both \u00b7 78 old only \u00b7 68 new only").arg(bones.shared.size()));
    // QString::arg replaces both %1 markers with the same value, which says that nothing is
    // filtered out.
    EXPECT_EQ(tab()->footer_label()->text(), QStringLiteral("%1 shown / %1 total bones").arg(total));
    const QStringList in_old = column_texts(tab()->full_list_table(), 1);
    // The unsorted list ends with bones that only the new model has, so the old column goes from
    // Yes at the top to No at the bottom.
    EXPECT_EQ(in_old.front(), QStringLiteral("Yes"));
    EXPECT_EQ(in_old.back(), QStringLiteral("No"));

    // Presence filter and search, on every change.
    tab()->show_both()->setChecked(false);
    // Only "old only" is still ticked, so the 78 removed bones remain and each of them says No for
    // the new model.
    tab()->show_new_only()->setChecked(false);
    EXPECT_EQ(tab()->full_list_table()->model()->rowCount(), 78);
    EXPECT_EQ(column_texts(tab()->full_list_table(), 2), QStringList(78, QStringLiteral("No")));
    // The blanks and the capitals are on purpose: the search ignores both. The footer's total
    // stays that of the whole list.
    tab()->overlap_search()->setText(QStringLiteral(" DOGTAG "));
    EXPECT_EQ(column_texts(tab()->full_list_table(), 0),
              (QStringList{"bip_dogtag_0", "bip_dogtag_1", "bip_dogtag_2", "bip_dogtag_3"}));
    EXPECT_EQ(tab()->footer_label()->text(), QStringLiteral("4 shown / %1 total bones").arg(total));
    // A heading click sorts by literal; a second one reverses.
    QTest::mouseClick(tab()->full_list_table()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(tab()->full_list_table()->horizontalHeader()->sectionViewportPosition(0) + 10, 5));
    QTest::mouseClick(tab()->full_list_table()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(tab()->full_list_table()->horizontalHeader()->sectionViewportPosition(0) + 10, 5));
    // The first click sorts upwards and the second downwards, which puts the highest number of the
    // four on top.
    EXPECT_EQ(column_texts(tab()->full_list_table(), 0).front(), QStringLiteral("bip_dogtag_3"));
    // The search and the ticks outlive a change of section, so they are put back here before the
    // next section's list is read.
    tab()->overlap_search()->clear();
    tab()->show_both()->setChecked(true);
    tab()->show_new_only()->setChecked(true);

    // Flex Controls keeps the full list on, with its own texts.
    select(compare::SectionKey::flex_ui);
    EXPECT_TRUE(tab()->showing_full_list());
    EXPECT_EQ(tab()->full_list_switch()->text(), QStringLiteral("Full Flex Control list"));
    EXPECT_EQ(tab()->full_list_switch()->accessibleName(), QStringLiteral("Full Flex Control list"));
    EXPECT_EQ(tab()->overlap_search_label()->text(), QStringLiteral("Search flex controls:"));
    EXPECT_EQ(tab()->overlap_search()->accessibleName(), QStringLiteral("Search flex controls:"));
    EXPECT_EQ(headings(tab()->full_list_table()).front(), QStringLiteral("Flex Control"));
    EXPECT_TRUE(tab()->footer_label()->text().endsWith(QStringLiteral(" total flex controls")));
    // A single selected row is what enables the details and copy buttons.
    select_row_with(tab()->full_list_table(), QStringLiteral("AE"));
    EXPECT_TRUE(tab()->details_button()->isEnabled());
    QTest::mouseClick(tab()->copy_name_button(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("AE"));

    // Hierarchy has no full list: the switch goes and the flag is turned off.
    select(compare::SectionKey::hierarchy);
    // Turning the flag off, and not just hiding the switch, is what makes Bones open in the change
    // view again below.
    EXPECT_FALSE(tab()->full_list_switch()->isVisible());
    EXPECT_FALSE(tab()->full_list_switch()->isChecked());
    EXPECT_FALSE(tab()->full_list_table()->isVisible());
    EXPECT_TRUE(tab()->change_filter_row()->isVisible());
    // Hierarchy was compared and has 0 changes, so a text replaces the table. A section that
    // cannot be compared keeps its empty table instead.
    EXPECT_EQ(tab()->empty_label()->text(), QStringLiteral("No factual structural differences found."));
    EXPECT_EQ(tab()->footer_label()->text(), QString());
    EXPECT_FALSE(tab()->details_button()->isEnabled());
    select(compare::SectionKey::bones);
    EXPECT_FALSE(tab()->showing_full_list());
    EXPECT_TRUE(tab()->change_table()->isVisible());

    // A section that is not comparable: the red reason over an empty table.
    select(compare::SectionKey::hitboxes);
    // The reason names the side it comes from: the v48 model is the new one here.
    EXPECT_EQ(tab()->reason_label()->text(),
              QString::fromUtf8("Not comparable \u2014 new model: unsupported_version (v48)"));
    EXPECT_TRUE(tab()->change_table()->isVisible());
    EXPECT_EQ(tab()->change_table()->model()->rowCount(), 0);
    EXPECT_EQ(tab()->footer_label()->text(), QStringLiteral("0 shown / 0 total for this section"));
    // Going to a comparable section must clear the reason, or it would stand over that section's
    // rows.
    select(compare::SectionKey::attachments);
    EXPECT_EQ(tab()->reason_label()->text(), QString());
}

TEST_F(CompareTabTest, ChangeFiltersSearchAndSortsShapeTheChangeTable) {
    const auto pair = corpus_pair();
    if (!pair) {
        GTEST_SKIP() << "corpus not present";
    }
    compare(pair->scout, pair->male_07);
    select(compare::SectionKey::raw_flex);
    // While added, removed and changed rows are mixed, the changed ones have their values in a
    // Details column.
    EXPECT_EQ(headings(tab()->change_table()), (QStringList{"Change", "Flex Controller", "Details"}));
    EXPECT_EQ(tab()->footer_label()->text(), QStringLiteral("93 shown / 93 total for this section"));

    // With only changed rows left, each value gets its own column. The three rows shown out of 93
    // leave 90 that were added or removed.
    tab()->show_added()->setChecked(false);
    tab()->show_removed()->setChecked(false);
    EXPECT_EQ(headings(tab()->change_table()),
              (QStringList{"Flex Controller", "What Changed", "Old Value", "New Value"}));
    EXPECT_EQ(column_texts(tab()->change_table(), 0), (QStringList{"blink", "eyes_rightleft", "eyes_updown"}));
    EXPECT_EQ(tab()->footer_label()->text(), QStringLiteral("3 shown / 93 total for this section"));

    // The search runs on every keystroke and never reshapes the columns.
    QTest::keyClicks(tab()->change_search(), QStringLiteral("EYES"));
    EXPECT_EQ(column_texts(tab()->change_table(), 0), (QStringList{"eyes_rightleft", "eyes_updown"}));
    // The keys are added to what is already typed, making "EYES_u", which fits only eyes_updown.
    QTest::keyClicks(tab()->change_search(), QStringLiteral("_u"));
    EXPECT_EQ(column_texts(tab()->change_table(), 0), (QStringList{"eyes_updown"}));
    // One row is left but the four columns stay: the ticked filters decide the shape, not the rows
    // that a search leaves.
    EXPECT_EQ(headings(tab()->change_table()).size(), 4);
    tab()->change_search()->clear();

    // A heading click sorts, a second one reverses; the sort outlives the section.
    QHeaderView* header = tab()->change_table()->horizontalHeader();
    // The position is that of the heading in the viewport plus ten pixels, so the click lands
    // inside the section. The first click gives ascending order and the second reverses it.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 10, 5));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 10, 5));
    EXPECT_EQ(column_texts(tab()->change_table(), 0), (QStringList{"eyes_updown", "eyes_rightleft", "blink"}));

    // All three unticked: no rows, the Added/Removed shape, the total kept.
    tab()->show_changed()->setChecked(false);
    EXPECT_EQ(tab()->change_table()->model()->rowCount(), 0);
    EXPECT_EQ(headings(tab()->change_table()), (QStringList{"Change", "Flex Controller"}));
    EXPECT_EQ(tab()->footer_label()->text(), QStringLiteral("0 shown / 93 total for this section"));

    // Only Added is ticked from here on.
    tab()->show_added()->setChecked(true);
    select(compare::SectionKey::attachments);  // the filters stay as set
    EXPECT_FALSE(tab()->show_removed()->isChecked());
    EXPECT_EQ(column_texts(tab()->change_table(), 0), QStringList(6, QStringLiteral("Added")));
    // Six rows are selected, so the buttons that work on a single row must be disabled.
    tab()->change_table()->selectAll();
    EXPECT_FALSE(tab()->copy_name_button()->isEnabled());
    QTest::mouseClick(tab()->details_button(), Qt::LeftButton);  // disabled: nothing happens
    // Called directly because the button is disabled: the method checks the selection itself and
    // answers with a message instead of opening a dialog for some row.
    tab()->show_record_details();
    EXPECT_EQ(prompts_.messages.back().title, QStringLiteral("Details"));
    EXPECT_EQ(last_message(), QStringLiteral("Select exactly one row to see details."));
    // Copying by this call takes all selected names, one to a line, in the order on screen. They
    // run downwards with small letters ranked above capitals, so anim_attachment_head comes before
    // RH, and RH before LH.
    tab()->copy_names();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("mouth\nforward\nchest\nanim_attachment_head\nanim_attachment_RH\nanim_attachment_LH"));
}

TEST_F(CompareTabTest, TheDetailsOfAChangedRowListEveryChangedFieldOfItsIdentity) {
    const auto pair = corpus_pair();
    if (!pair) {
        GTEST_SKIP() << "corpus not present";
    }
    compare(pair->scout, pair->male_07);
    select(compare::SectionKey::raw_flex);
    // Leaves the changed rows alone, which puts the controller's name in column 0, where the row
    // is looked up by its text.
    tab()->show_added()->setChecked(false);
    tab()->show_removed()->setChecked(false);
    select_row_with(tab()->change_table(), QStringLiteral("eyes_rightleft"));
    EXPECT_TRUE(tab()->details_button()->isEnabled());
    QTest::mouseClick(tab()->details_button(), Qt::LeftButton);
    QDialog* dialog = dialog_titled(window_, QStringLiteral("Details -- eyes_rightleft"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size(), QSize(520, 420));
    // The window stays usable beside the dialog; the test relies on this, since the click returns
    // while the dialog is open.
    EXPECT_FALSE(dialog->isModal());
    const QString text = dialog->findChild<QPlainTextEdit*>()->toPlainText();
    // Only the opening is compared in full. The two ranges are looked for anywhere in the text, so
    // the test does not fix the order of the fields.
    QString expected = QStringLiteral("Changed: eyes_rightleft\n\nFlex Controller: eyes_rightleft");
    EXPECT_TRUE(text.startsWith(expected)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("range (old): (-45.0, 45.0)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("range (new): (-30.0, 30.0)"))) << text.toStdString();
    EXPECT_TRUE(dialog->findChild<QPlainTextEdit*>()->isReadOnly());
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Gives the event loop time to finish closing. The dialog may be deleted by then, so it is
    // searched for again by title and the old pointer is not used.
    QTest::qWait(20);
    EXPECT_EQ(dialog_titled(window_, QStringLiteral("Details -- eyes_rightleft")), nullptr);
}

TEST_F(CompareTabTest, AModelAgainstItselfHasNoChangesAndAnUnchangedDigest) {
    const auto pair = corpus_pair();
    if (!pair) {
        GTEST_SKIP() << "corpus not present";
    }
    // The same file on both sides: each count must be 0, and each section must be comparable for
    // the loop below to hold.
    compare(pair->scout, pair->scout);
    EXPECT_EQ(tab()->summary_label()->text(),
              QStringLiteral("No factual structural differences found in comparable sections."));
    EXPECT_EQ(tab()->bones_count_label()->text(), QString::fromUtf8("0 added \u00b7 0 removed"));
    EXPECT_EQ(tab()->flex_count_label()->text(), QString::fromUtf8("0 added \u00b7 0 removed"));
    for (const QString& changes : column_texts(tab()->section_table(), 1)) {
        EXPECT_EQ(changes, QStringLiteral("0"));
    }
    select(compare::SectionKey::bones);
    EXPECT_EQ(tab()->empty_label()->text(), QStringLiteral("No factual structural differences found."));
    tab()->full_list_switch()->setChecked(true);
    const QStringList presence_old = column_texts(tab()->full_list_table(), 1);
    // The expected list is built to the length of the actual one, so this says that every row is
    // Yes whatever the number of bones.
    EXPECT_EQ(presence_old, QStringList(presence_old.size(), QStringLiteral("Yes")));
    EXPECT_TRUE(tab()->overlap_counts_label()->text().endsWith(QString::fromUtf8("0 old only \u00b7 0 new only")));
    tab()->full_list_table()->selectRow(0);
    // The name is read from the table, so the test does not depend on which bone comes first.
    const QString first = column_texts(tab()->full_list_table(), 0).front();
    // A double click on a row opens the same kind of dialog as the details button, at a smaller
    // size, because a full list row has only a name and where it was found.
    emit tab()->full_list_table()->doubleClicked(tab()->full_list_table()->model()->index(0, 0));
    QDialog* row_details = dialog_titled(window_, QStringLiteral("Details -- ") + first);
    ASSERT_NE(row_details, nullptr);
    EXPECT_EQ(row_details->size(), QSize(360, 160));
    EXPECT_EQ(row_details->findChild<QPlainTextEdit*>()->toPlainText(),
              QStringLiteral("Bone Name:\n  ") + first + QStringLiteral("\n\nFound in: Both models"));

    QTest::mouseClick(tab()->comparison_details_button(), Qt::LeftButton);
    QDialog* details = dialog_titled(window_, QStringLiteral("Comparison Details"));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->size(), QSize(1020, 460));
    EXPECT_EQ(details->minimumSize(), QSize(760, 320));
    EXPECT_FALSE(details->isModal());
    const QString text = details->findChild<QPlainTextEdit*>()->toPlainText();
    // The digest is taken from the report and must appear on both sides, since both are the same
    // file. Only the new side has the note that it is unchanged.
    const QString sha = QString::fromStdString(*tab()->report()->old_sha256);
    EXPECT_EQ(text, QStringLiteral("Old path:\n  ") + text_of(pair->scout) +
                        QStringLiteral("\n\nOld Model\nInternal name: player/scout.mdl\nVersion: v49\nSHA-256: ") +
                        sha + QStringLiteral("\n\nNew path:\n  ") + text_of(pair->scout) +
                        QStringLiteral("\n\nNew Model\nInternal name: player/scout.mdl\nVersion: v49\nSHA-256: ") +
                        sha + QStringLiteral("  (SHA-256 unchanged)"));

    // Clear Results forgets everything but keeps the filters.
    tab()->show_changed()->setChecked(false);
    QTest::mouseClick(tab()->clear_button(), Qt::LeftButton);
    // The report is gone after a clear, so a pointer or reference taken from it before must not be
    // used.
    EXPECT_EQ(tab()->report(), nullptr);
    EXPECT_EQ(tab()->section_table()->model()->rowCount(), 0);
    EXPECT_EQ(tab()->summary_label()->text(), QString());
    EXPECT_EQ(tab()->old_name_label()->text(), QString());
    EXPECT_FALSE(tab()->comparison_details_button()->isEnabled());
    EXPECT_FALSE(tab()->export_button()->isEnabled());
    EXPECT_FALSE(tab()->full_list_switch()->isVisible());
    EXPECT_EQ(tab()->empty_label()->text(), EMPTY_BEFORE);
    EXPECT_FALSE(tab()->show_changed()->isChecked());
}

TEST_F(CompareTabTest, DroppedFilesFillOldThenNewAndSwapExchangesThem) {
    // Fails if the tab refuses the drag. The assertion leaves only the lambda, and the checks
    // after the call still run.
    auto drop = [this](const QStringList& files, QWidget* over) {
        ASSERT_TRUE(testing_support::drop_paths(tab(), files, over));
    };
    // With two files the place of the drop does not matter: they go to old and new in their order,
    // here from over a table. The files do not exist, so a drop is not checked against the disk.
    drop({QStringLiteral("/models/a.mdl"), QStringLiteral("/models/b.mdl")}, tab()->change_table());
    EXPECT_EQ(tab()->old_entry()->text(), QDir::toNativeSeparators(QStringLiteral("/models/a.mdl")));
    EXPECT_EQ(tab()->new_entry()->text(), QDir::toNativeSeparators(QStringLiteral("/models/b.mdl")));
    // A single file goes to the row under the pointer. The browse button further down counts as
    // part of the old row just as its entry does, and the other row keeps its path.
    drop({QStringLiteral("/models/c.mdl")}, tab()->new_entry());
    EXPECT_EQ(tab()->new_entry()->text(), QDir::toNativeSeparators(QStringLiteral("/models/c.mdl")));
    drop({QStringLiteral("/models/d.mdl")}, tab()->old_row().browse);
    EXPECT_EQ(tab()->old_entry()->text(), QDir::toNativeSeparators(QStringLiteral("/models/d.mdl")));
    EXPECT_EQ(tab()->new_entry()->text(), QDir::toNativeSeparators(QStringLiteral("/models/c.mdl")));
    QTest::mouseClick(tab()->swap_button(), Qt::LeftButton);
    EXPECT_EQ(tab()->old_entry()->text(), QDir::toNativeSeparators(QStringLiteral("/models/c.mdl")));
    EXPECT_EQ(tab()->new_entry()->text(), QDir::toNativeSeparators(QStringLiteral("/models/d.mdl")));

    // Answers are used up in order, so the clicks must follow the queue: the new row gets the
    // path, then the old row gets the empty text that means cancel and keeps what it had.
    prompts_.files = {QStringLiteral("/picked/new.mdl"), QString()};
    QTest::mouseClick(tab()->new_row().browse, Qt::LeftButton);
    EXPECT_EQ(tab()->new_entry()->text(), QDir::toNativeSeparators(QStringLiteral("/picked/new.mdl")));
    QTest::mouseClick(tab()->old_row().browse, Qt::LeftButton);  // cancelled
    EXPECT_EQ(tab()->old_entry()->text(), QDir::toNativeSeparators(QStringLiteral("/models/c.mdl")));
}

// Only model files are taken from a drop; anything else is named in one
// message once the drop has ended, and the entries keep what they held.
TEST_F(CompareTabTest, ADroppedFileThatIsNotAModelIsRefusedWithAWord) {
    tab()->old_entry()->setText(QStringLiteral("kept.mdl"));
    const QString notes = QDir::toNativeSeparators(QStringLiteral("/models/notes.txt"));
    ASSERT_TRUE(testing_support::drop_paths(tab(), {notes}, tab()->old_entry()));
    // The message comes only after the drop has returned to the event loop, so it has to be given
    // a turn before it is looked for.
    QTest::qWait(20);
    EXPECT_EQ(tab()->old_entry()->text(), QStringLiteral("kept.mdl"));
    ASSERT_EQ(prompts_.messages.size(), 1U);
    EXPECT_EQ(prompts_.messages[0].kind, MessageKind::information);
    EXPECT_EQ(prompts_.messages[0].text,
              QStringLiteral("Only compiled models (.mdl) can be compared. Not taken:\n") + notes);

    // A model dropped with it is still taken.
    ASSERT_TRUE(testing_support::drop_paths(tab(), {notes, QStringLiteral("/models/b.MDL")}, tab()->new_entry()));
    QTest::qWait(20);
    EXPECT_EQ(tab()->new_entry()->text(), QDir::toNativeSeparators(QStringLiteral("/models/b.MDL")));
    EXPECT_EQ(prompts_.messages.size(), 2U);
}

TEST_F(CompareTabTest, EveryControlIsNamedForScreenReadersByItsVisibleText) {
    const auto pair = corpus_pair();
    if (!pair) {
        GTEST_SKIP() << "corpus not present";
    }
    compare(pair->scout, pair->male_07);
    select(compare::SectionKey::bones);
    // The two views show different tables, filters and labels, so each needs its own pass.
    for (const bool full : {false, true}) {
        tab()->full_list_switch()->setChecked(full);
        for (const QWidget* widget : tab()->findChildren<QWidget*>()) {
            // Asks whether the widget would show with the tab, which leaves out the parts that
            // belong to the other view.
            if (!widget->isVisibleTo(tab())) {
                continue;
            }
            // Buttons and boxes carry their own text, so their name must equal it. Entries and
            // tables have none, so for them the name only has to be there.
            if (const auto* push = qobject_cast<const QPushButton*>(widget)) {
                EXPECT_EQ(push->accessibleName(), push->text());
            } else if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
                EXPECT_EQ(box->accessibleName(), box->text());
            } else if (qobject_cast<const QLineEdit*>(widget) != nullptr ||
                       qobject_cast<const QTableView*>(widget) != nullptr) {
                EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
            }
        }
        // The rollup, counts, names and footer are named by what they show.
        EXPECT_EQ(testing_support::labels_not_named_by_their_text(window_), QStringList());
    }
    // The label's name is its changing text, so what kind of text it is goes in the description.
    EXPECT_EQ(tab()->summary_label()->accessibleDescription(), QStringLiteral("Summary"));
    EXPECT_EQ(tab()->old_entry()->accessibleName(), QStringLiteral("Old Model"));
    EXPECT_EQ(tab()->change_search()->accessibleName(), QStringLiteral("Search changes:"));
    EXPECT_EQ(tab()->section_table()->accessibleName(), QStringLiteral("Sections"));
}

TEST_F(CompareTabTest, NothingOverlapsOrIsCutAtTheMinimumAndTheDefaultSize) {
    // The layout checks compare measured texts with the space given to them, so they mean nothing
    // where the measuring does not hold.
    if (!testing_support::text_measures_hold()) {
        GTEST_SKIP() << "texts are not measured as they are laid out here";
    }
    // Pairs with many changes and with a file that is no model (every section
    // not comparable, the longest rollup and version texts).
    const testing_support::ScanFixture fixture;
    const fs::path alpha = fixture.models / "heroes" / "alpha.mdl";
    const fs::path junk = fixture.dir.file("junk.mdl", "not a model at all");
    // These two pairs are generated and need no corpus, so the layout is checked on every machine.
    // The corpus adds two more pairs when it is there.
    std::vector<std::pair<fs::path, fs::path>> pairs = {{alpha, fixture.models / "heroes" / "beta.mdl"}, {alpha, junk}};
    if (const auto pair = corpus_pair()) {
        pairs.emplace_back(pair->scout, pair->male_07);
        pairs.emplace_back(pair->scout, junk);
    }
    for (const auto& [old_model, new_model] : pairs) {
        compare(old_model, new_model);
        // Each pair is looked at in two sizes and two views: eight layouts for the generated
        // pairs, sixteen with the corpus.
        for (const QSize size : {window_.minimumSize(), QSize(1080, 760)}) {
            window_.resize(size);
            for (const bool full : {false, true}) {
                // Selected again in each round, so the check always starts from the Bones section
                // whatever the previous round left.
                select(compare::SectionKey::bones);
                tab()->full_list_switch()->setChecked(full);
                EXPECT_EQ(testing_support::settled_layout_faults(*tab()), QStringList())
                    << new_model.filename() << " at " << size.width() << "x" << size.height() << (full ? " full" : "");
            }
        }
    }
}

// Adds the two things that the export tests need: the command-line program as the reference, and
// an export to a chosen path.
class CompareExportTest : public CompareTabTest {
protected:
    static bool run_cli(const QStringList& arguments) {
        const int status = testing_support::cli_exit_status(arguments);
        // Both statuses mean that the program did its work. Anything else, including the -1 of a
        // process that did not exit normally, is a failure.
        return status == 0 || status == 1;  // 1: the models differ, as diff says.
    }

    // Puts the path in as the chooser's only answer, replacing any left over, and clicks Export.
    // The callers read the message and the file straight afterwards without a wait, so the export
    // has to be complete when the click returns.
    void export_to(const fs::path& path) {
        prompts_.files = {text_of(path)};
        QTest::mouseClick(tab()->export_button(), Qt::LeftButton);
    }
};

TEST_F(CompareExportTest, TxtAndJsonExportsAreTheCommandLinesBytes) {
    const auto pair = corpus_pair();
    if (!pair) {
        GTEST_SKIP() << "corpus not present";
    }
    const kt::TempDir out;
    // One run writes both reference files, from the same two models that the window then compares.
    ASSERT_TRUE(
        run_cli({QStringLiteral("compare"), text_of(pair->scout), text_of(pair->male_07), QStringLiteral("--txt"),
                 text_of(out.path() / "cli.txt"), QStringLiteral("--json"), text_of(out.path() / "cli.json")}));
    compare(pair->scout, pair->male_07);
    // A section, and below it an unticked filter, are set so that an export which followed the
    // screen would differ from the reference.
    select(compare::SectionKey::flex_ui);  // what is on screen does not matter
    tab()->show_added()->setChecked(false);

    export_to(out.path() / "window.txt");
    EXPECT_EQ(last_message(), QStringLiteral("Exported: ") + text_of(out.path() / "window.txt"));
    EXPECT_EQ(prompts_.messages.back().kind, MessageKind::information);
    // The ending picks the format, in either case of letters: .json and .JSON give JSON, and an
    // unknown ending gives the text report. Where file names ignore case, the second JSON export
    // replaces the first, and both checks still hold.
    export_to(out.path() / "window.json");
    export_to(out.path() / "window.JSON");
    export_to(out.path() / "window.report");
    EXPECT_EQ(prompts_.save_titles.front(), QStringLiteral("Export Comparison"));
    const std::string txt = read_bytes(out.path() / "cli.txt");
    const std::string json = read_bytes(out.path() / "cli.json");
    // Two empty files would be equal, so the references must hold something before the comparison
    // counts.
    ASSERT_FALSE(txt.empty());
    ASSERT_FALSE(json.empty());
    EXPECT_EQ(read_bytes(out.path() / "window.txt"), txt);
    EXPECT_EQ(read_bytes(out.path() / "window.json"), json);
    EXPECT_EQ(read_bytes(out.path() / "window.JSON"), json);
    EXPECT_EQ(read_bytes(out.path() / "window.report"), txt);

    prompts_.files = {QString()};  // cancelled: nothing written, nothing said
    // The number of messages is compared, because the recorder still holds those of the exports
    // above.
    const auto said = prompts_.messages.size();
    QTest::mouseClick(tab()->export_button(), Qt::LeftButton);
    EXPECT_EQ(prompts_.messages.size(), said);
}

TEST_F(CompareExportTest, AFailedExportSaysSoAndLeavesNothingAtThePath) {
    const kt::TempDir dir;
    const fs::path junk = dir.file("junk.mdl", "not a model at all");
    // A report is all an export needs, so a comparison of unreadable files will do and no corpus
    // is required.
    compare(junk, junk);
    const kt::TempDir out;
    // A folder already has the chosen name, so no file can be put there. The folder inside it
    // shows afterwards that the content was left alone.
    const fs::path folder = out.path() / "taken.json";
    fs::create_directories(folder / "inside");
    export_to(folder);
    EXPECT_EQ(prompts_.messages.back().kind, MessageKind::error);
    EXPECT_TRUE(last_message().startsWith(QStringLiteral("Could not write the export file:\n") + text_of(folder) +
                                          QStringLiteral("\n\n")))
        << last_message().toStdString();
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    // The parent folders do not exist, and the export must not create them.
    const fs::path missing = out.path() / "no" / "such" / "folder.txt";
    export_to(missing);
    EXPECT_TRUE(last_message().startsWith(QStringLiteral("Could not write the export file:\n") + text_of(missing)));
    EXPECT_FALSE(fs::exists(missing));
    // Lists what is left at the top of the output folder. A temporary file or a newly made "no"
    // folder would show up beside the one expected name.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(out.path())) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<fs::path>{"taken.json"}) << "no staging file stays behind";
    // A failed export keeps the result, so it can be tried again with another path.
    EXPECT_NE(tab()->report(), nullptr);
}

}  // namespace
}  // namespace korvel::app
