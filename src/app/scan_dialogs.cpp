#include "app/scan_dialogs.h"

#include "app/control_skeleton.h"
#include "app/qt_text.h"
#include "app/result_dialog.h"
#include "app/scan_panels.h"
#include "presentation/scan_dialog_texts.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace korvel::app {

namespace pres = korvel::presentation;

namespace {

// A cell that shows its whole text as its tool tip, for texts wider than
// their column.
QStandardItem* text_cell(const QString& text) {
    auto* cell = new QStandardItem(text);  // owned by the model it is put in
    cell->setToolTip(text);
    return cell;
}

// The Issues dialog's columns: the path cut in its middle, so that the file
// name stays, and the reason wrapped over the width the path leaves.
constexpr int ISSUE_PATH_WIDTH = 340;
constexpr int ISSUE_REASON_WIDTH = 380;
constexpr int ISSUE_REASON_LINES = 2;

// Draws a path on one line, cut in the middle when it is too wide.
class MiddleElidedDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features &= ~QStyleOptionViewItem::WrapText;
        option->textElideMode = Qt::ElideMiddle;
    }
};

QTableView* issue_table(QWidget* parent, const pres::ReadIssueTab& tab) {
    auto* model = new QStandardItemModel(static_cast<int>(tab.entries.size()), 2, parent);
    model->setHorizontalHeaderLabels({QStringLiteral("Path"), QStringLiteral("Reason")});
    for (std::size_t i = 0; i < tab.entries.size(); ++i) {
        const int row = static_cast<int>(i);
        model->setItem(row, 0, text_cell(native_path_text(tab.entries[i].first)));
        model->setItem(row, 1, text_cell(QString::fromStdString(tab.entries[i].second)));
    }
    QTableView* table = make_table(parent, model, false);
    table->setItemDelegateForColumn(0, new MiddleElidedDelegate(table));
    // Rows of a fixed height of two lines: a reason wraps onto the second,
    // and a list of thousands of models is still laid out without measuring
    // each row. The tool tip holds a longer reason whole.
    table->setWordWrap(true);
    table->verticalHeader()->setDefaultSectionSize(ISSUE_REASON_LINES * QFontMetrics(table->font()).lineSpacing() + 6);
    layout_column(table, 0, ISSUE_PATH_WIDTH, false);
    layout_column(table, 1, ISSUE_REASON_WIDTH, true);  // the reason takes the width the path leaves
    table->setAccessibleName(QString::fromStdString(tab.name));
    return table;
}

}  // namespace

QDialog* open_control_details_dialog(QWidget* root, const pres::ControlRow& row, bool single_model,
                                     std::int64_t models_found, const std::optional<std::filesystem::path>& scanned) {
    QVBoxLayout* content = nullptr;
    QDialog* dialog = make_result_dialog(root, QString::fromStdString(pres::control_details_title(row)), content);
    QWidget* parent = dialog;
    const auto [width, height] = pres::control_details_dialog_size(static_cast<std::int64_t>(row.model_paths.size()));
    dialog->setMinimumSize(640, 320);
    dialog->resize(width, height);

    QStringList lines;
    for (const std::string& line : pres::control_details_lines(row, single_model, models_found)) {
        lines << QString::fromStdString(line);
    }
    auto* text = new QPlainTextEdit(parent);
    text->setAccessibleName(QStringLiteral("Details"));
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setPlainText(lines.join(QLatin1Char('\n')));
    text->setReadOnly(true);
    content->addWidget(with_control_skeleton(parent, text, row, scanned), 1);
    show_over(dialog, root);
    return dialog;
}

QDialog* open_read_issues_dialog(QWidget* root, const scan::ScanReport& report) {
    QVBoxLayout* content = nullptr;
    QDialog* dialog = make_result_dialog(root, QStringLiteral("Issues"), content);
    QWidget* parent = dialog;
    dialog->resize(760, 420);
    auto* tabs = new QTabWidget(parent);
    tabs->setAccessibleName(QStringLiteral("Issues"));
    int first_with_rows = -1;
    for (const pres::ReadIssueTab& tab : pres::read_issue_tabs(report)) {
        if (first_with_rows < 0 && !tab.entries.empty()) {
            first_with_rows = tabs->count();
        }
        auto* page = new QWidget(tabs);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(issue_table(page, tab), 1);
        if (tab.entries.empty()) {
            auto* none = new QLabel(QStringLiteral("(none)"), page);
            none->setContentsMargins(0, 8, 0, 8);
            layout->addWidget(none);
        }
        tabs->addTab(page, QString::fromStdString(tab.label()));
    }
    tabs->setCurrentIndex(std::max(first_with_rows, 0));  // opens where there is something to read
    content->addWidget(tabs, 1);
    show_over(dialog, root);
    return dialog;
}

}  // namespace korvel::app
