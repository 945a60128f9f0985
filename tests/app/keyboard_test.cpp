// The window used from the keyboard alone, with real key presses: Tab and
// Shift+Tab leave a results table instead of walking its cells, Enter on a
// row does what a double-click does, Ctrl+F finds the search field in view
// and Escape clears it.

#include "app/compare_tab.h"
#include "app/dialog_placement.h"
#include "app/main_window.h"
#include "app/scan_panels.h"
#include "app/scan_tab.h"
#include "app_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
using testing_support::column_texts;
using testing_support::IsolatedSettings;
using testing_support::PromptRecorder;
using testing_support::ScanFixture;
using testing_support::text_of;

// The visible dialogs of the window whose title starts with `title`.
QList<QDialog*> dialogs_titled(const QWidget& window, const QString& title) {
    QList<QDialog*> found;
    for (QDialog* dialog : window.findChildren<QDialog*>()) {
        if (dialog->windowTitle().startsWith(title) && dialog->isVisible()) {
            found << dialog;
        }
    }
    return found;
}

bool inside(const QWidget* widget, const QWidget* container) {
    return widget != nullptr && (widget == container || container->isAncestorOf(widget));
}

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        QApplication::setActiveWindow(&window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }

    void TearDown() override {
        for (QDialog* dialog : window_.findChildren<QDialog*>()) {
            dialog->close();
        }
    }

    ScanGuiApp* scan_tab() { return window_.scan_tab(); }

    void scan(const fs::path& target) {
        scan_tab()->target_entry()->setText(text_of(target));
        scan_tab()->master_check()->setChecked(false);
        QTest::mouseClick(scan_tab()->scan_button(), Qt::LeftButton);
        ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
    }

    // Gives the table the focus as Tab would, and moves down from its first
    // row to its second.
    static void enter_table(QTableView* table) {
        table->setFocus(Qt::TabFocusReason);
        table->setCurrentIndex(table->model()->index(0, 0));
        QTest::keyClick(table, Qt::Key_Down);
        ASSERT_EQ(QApplication::focusWidget(), table);
        ASSERT_EQ(table->currentIndex().row(), 1);
    }

    IsolatedSettings settings_;
    PromptRecorder prompts_;
    MainWindow window_;
    ScanFixture fixture_;
};

TEST_F(KeyboardTest, TabAndShiftTabLeaveEveryResultsTable) {
    scan(fixture_.models);
    ASSERT_NE(scan_tab()->result_tabs(), nullptr);
    for (const int page : {0, 1}) {
        scan_tab()->result_tabs()->setCurrentIndex(page);
        auto* table = scan_tab()->result_tabs()->currentWidget()->findChild<QTableView*>();
        ASSERT_NE(table, nullptr);
        SCOPED_TRACE(table->accessibleName().toStdString());
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            enter_table(table);
            QTest::keyClick(table, key);
            EXPECT_FALSE(inside(QApplication::focusWidget(), table))
                << (key == Qt::Key_Tab ? "Tab" : "Shift+Tab") << " stayed in the table";
            // Cell by cell it would have moved to the next cell of the row.
            EXPECT_EQ(table->currentIndex().row(), 1);
            EXPECT_EQ(table->currentIndex().column(), 0);
        }
    }
    // Tab from the controls table reaches the row's actions.
    scan_tab()->result_tabs()->setCurrentIndex(0);
    ControlsPanel* controls = scan_tab()->controls_panel();
    enter_table(controls->table);
    QWidget* reached = controls->table;
    for (int step = 0; step < 10 && reached != controls->details; ++step) {
        QTest::keyClick(reached, Qt::Key_Tab);
        reached = QApplication::focusWidget();
        ASSERT_NE(reached, nullptr);
    }
    EXPECT_EQ(reached, controls->details);
}

TEST_F(KeyboardTest, EnterOnARowDoesWhatADoubleClickDoes) {
    scan(fixture_.models);
    // A control row: its Details, for that row alone.
    ControlsPanel* controls = scan_tab()->controls_panel();
    enter_table(controls->table);
    const QString literal = column_texts(controls->table, 0)[1];
    QTest::keyClick(controls->table, Qt::Key_Return);
    const QList<QDialog*> details = dialogs_titled(window_, QStringLiteral("Details -- ") + literal);
    ASSERT_EQ(details.size(), 1) << literal.toStdString();
    details.front()->close();
    EXPECT_TRUE(prompts_.messages.empty());

    // Several rows selected, then Enter: the current row alone, as a
    // double-click on it would.
    controls->table->selectAll();
    controls->table->setFocus(Qt::TabFocusReason);
    QTest::keyClick(controls->table, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(dialogs_titled(window_, QStringLiteral("Details -- ") + literal).size(), 1);
    EXPECT_TRUE(prompts_.messages.empty());

    // A model row: View Controls.
    scan_tab()->result_tabs()->setCurrentIndex(1);
    ModelsPanel* models = scan_tab()->models_panel();
    enter_table(models->table);
    QTest::keyClick(models->table, Qt::Key_Return);
    EXPECT_EQ(scan_tab()->result_tabs()->currentIndex(), 0);
    EXPECT_EQ(scan_tab()->result_tabs()->tabText(0), QStringLiteral("Model Controls"));
}

TEST_F(KeyboardTest, EnterOnAChangeRowOpensItsDetails) {
    window_.tabs()->setCurrentIndex(1);
    DiffGuiApp* compare = window_.compare_tab();
    compare->old_entry()->setText(text_of(fixture_.models / "heroes" / "alpha.mdl"));
    compare->new_entry()->setText(text_of(fixture_.models / "heroes" / "beta.mdl"));
    QTest::mouseClick(compare->compare_button(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::wait_until_idle(window_.guard()));
    ASSERT_TRUE(compare->select_section(compare::SectionKey::bones));
    QTableView* changes = compare->change_table();
    ASSERT_GE(changes->model()->rowCount(), 2);
    enter_table(changes);
    QTest::keyClick(changes, Qt::Key_Return);
    EXPECT_EQ(dialogs_titled(window_, QStringLiteral("Details -- ")).size(), 1);
    EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(KeyboardTest, CtrlFFocusesTheSearchInViewAndEscapeClearsIt) {
    scan(fixture_.models);
    ControlsPanel* controls = scan_tab()->controls_panel();
    const int all = controls->table->model()->rowCount();
    enter_table(controls->table);
    QTest::keyClick(controls->table, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), controls->search);
    QTest::keyClicks(controls->search, QStringLiteral("smi"));
    EXPECT_EQ(controls->table->model()->rowCount(), 1);
    QTest::keyClick(controls->search, Qt::Key_Escape);
    EXPECT_EQ(controls->search->text(), QString());
    EXPECT_EQ(controls->table->model()->rowCount(), all);
    EXPECT_EQ(QApplication::focusWidget(), controls->search);

    // The models tab's own search, from anywhere in the window.
    scan_tab()->result_tabs()->setCurrentIndex(1);
    scan_tab()->target_entry()->setFocus();
    QTest::keyClick(scan_tab()->target_entry(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), scan_tab()->models_panel()->search);

    // The Compare tab's search in view.
    window_.tabs()->setCurrentIndex(1);
    DiffGuiApp* compare = window_.compare_tab();
    compare->old_entry()->setFocus();
    QTest::keyClick(compare->old_entry(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), compare->change_search());
}

TEST_F(KeyboardTest, EscapeInAnEmptyDialogSearchStillClosesTheDialog) {
    // A search field in a dialog that Escape closes, as the window's dialogs
    // do: the first Escape clears the field, the next closes the dialog.
    QWidget dialog(&window_, Qt::Dialog);
    close_on_escape(&dialog);
    auto* column = new QVBoxLayout(&dialog);
    auto* search = new QLineEdit(&dialog);
    bind_search_keys(search);
    auto* table_stand_in = new QLineEdit(&dialog);
    column->addWidget(search);
    column->addWidget(table_stand_in);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    table_stand_in->setFocus();
    QTest::keyClick(table_stand_in, Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), search);
    QTest::keyClicks(search, QStringLiteral("jaw"));
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_EQ(search->text(), QString());
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace korvel::app
