#pragma once
// Widget helpers shared by both tabs and their dialogs: named buttons, check
// boxes and labels, tables over an item model and the keys they answer, the
// keys of a search field, the sort of one table chosen by heading clicks, and
// the separators and empty-state labels of a result.

#include "presentation/table_columns.h"

#include <QLabel>
#include <QString>

#include <optional>
#include <vector>

class QAbstractItemModel;
class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace korvel::app {

// The sort of one table, set by heading clicks on its columns' keys.
template <typename Key>
struct TableSort {
    std::optional<Key> column;
    bool reverse = false;

    // A click on the sorted column flips it; any other column sorts ascending.
    void click(const Key& key) {
        if (column == key) {
            reverse = !reverse;
        } else {
            column = key;
            reverse = false;
        }
    }
};

// A label that asks for the width of its text on one line and wraps it at
// word boundaries when its row is narrower, so that it is never cut.
class WrappingLabel : public QLabel {
public:
    explicit WrappingLabel(QWidget* parent, const QString& text = QString());
    [[nodiscard]] QSize sizeHint() const override;
};

// A one-line label that, when narrower than its text, shows its start
// followed by "…". Its text, and so its accessible name, stays whole; the
// caller puts the whole text in the tool tip.
class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(QWidget* parent);
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A push button whose accessible name is its text; never a default button.
[[nodiscard]] QPushButton* make_button(QWidget* parent, const QString& text);
[[nodiscard]] QCheckBox* make_check_box(QWidget* parent, const QString& text, bool checked);
[[nodiscard]] QLabel* make_grey_label(QWidget* parent, const QString& text);
[[nodiscard]] QLabel* make_bold_label(QWidget* parent, const QString& text);
// Sets the label's font to the bold 9-point font of headings.
void set_bold(QLabel* label);
// A label naming `buddy`, which takes the label's text as its accessible name.
[[nodiscard]] QLabel* make_field_label(QWidget* parent, const QString& text, QWidget* buddy);
// A grey centred label standing in for a table without rows.
[[nodiscard]] QLabel* make_empty_state(QWidget* parent, const QString& text);
[[nodiscard]] QFrame* make_separator(QWidget* parent);
// The width of `characters` digits in the widget's font.
[[nodiscard]] int characters_wide(const QWidget* widget, int characters);

// A read-only row table over `model`: several rows selectable, fixed row
// heights, headings left-aligned and clickable when `sortable`. Tab and
// Shift+Tab leave it (the arrow keys move within it), and Enter on a row
// does what a double-click on it does.
[[nodiscard]] QTableView* make_table(QWidget* parent, QAbstractItemModel* model, bool sortable);
// Ctrl+F anywhere in the window focuses `search` while it is shown, and
// Escape in it clears it; in an empty field Escape does what it does elsewhere
// (closes a dialog).
void bind_search_keys(QLineEdit* search);
// Sets a column's width and whether it widens with the table.
void layout_column(QTableView* table, int column, int width, bool stretch);
// Shows the sort arrow on `column` (none when negative).
void show_sort_indicator(QTableView* table, int column, bool reverse);

// Sets each column's width and stretch as its description gives them.
template <typename Key>
void layout_columns(QTableView* table, const std::vector<presentation::TableColumn<Key>>& columns) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        layout_column(table, static_cast<int>(i), columns[i].width, columns[i].stretch);
    }
}

// Shows the sort arrow on the column that `sort` sorts by, if the table has it.
template <typename Key>
void show_sort(QTableView* table, const std::vector<presentation::TableColumn<Key>>& columns,
               const TableSort<Key>& sort) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (sort.column == columns[i].key) {
            show_sort_indicator(table, static_cast<int>(i), sort.reverse);
            return;
        }
    }
    show_sort_indicator(table, -1, false);
}
// The table rows currently selected, in table order.
[[nodiscard]] std::vector<int> selected_rows(const QTableView* table);

}  // namespace korvel::app
