#include "app/widgets.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <initializer_list>

namespace korvel::app {

namespace {

bool is_plain_key(const QEvent* event, std::initializer_list<int> keys) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The keypad's Enter carries the keypad modifier; anything else is a chord.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    return std::find(keys.begin(), keys.end(), key->key()) != keys.end();
}

// Enter on a table's current row selects that row alone and opens it, as a
// double-click does: the table's own doubleClicked signal is emitted, so
// whatever a table does on a double-click it also does on Enter.
class RowEnterKey : public QObject {
public:
    explicit RowEnterKey(QTableView* table) : QObject(table), table_(table) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != table_ || event->type() != QEvent::KeyPress ||
            !is_plain_key(event, {Qt::Key_Return, Qt::Key_Enter})) {
            return false;
        }
        const QModelIndex current = table_->currentIndex();
        if (!current.isValid()) {
            return false;
        }
        table_->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        emit table_->doubleClicked(current);
        return true;
    }

private:
    QTableView* table_;
};

// Escape in a search field that holds text clears it. The shortcut override
// is taken first, so that a dialog's Escape-to-close waits for an empty field.
class SearchEscapeKey : public QObject {
public:
    explicit SearchEscapeKey(QLineEdit* search) : QObject(search), search_(search) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != search_ || search_->text().isEmpty() || !is_plain_key(event, {Qt::Key_Escape})) {
            return false;
        }
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
        } else {
            search_->clear();
        }
        return true;
    }

private:
    QLineEdit* search_;
};

}  // namespace

WrappingLabel::WrappingLabel(QWidget* parent, const QString& text) : QLabel(text, parent) { setWordWrap(true); }

QSize WrappingLabel::sizeHint() const {
    // QLabel's own hint for wrapped text is a guess at a pleasing shape,
    // often several short lines; this one is the text on as few lines as it has.
    const QMargins margins = contentsMargins();
    const int width = fontMetrics().size(0, text()).width() + margins.left() + margins.right() + 2 * margin();
    return {width, heightForWidth(width)};
}

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {}

QSize ElidingLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right() + characters_wide(this, 4), QLabel::minimumSizeHint().height()};
}

void ElidingLabel::paintEvent(QPaintEvent* event) {
    const QRect area = contentsRect();
    if (fontMetrics().horizontalAdvance(text()) <= area.width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

QPushButton* make_button(QWidget* parent, const QString& text) {
    auto* button = new QPushButton(text, parent);  // owned by its parent widget
    button->setAccessibleName(text);
    button->setAutoDefault(false);
    return button;
}

QCheckBox* make_check_box(QWidget* parent, const QString& text, bool checked) {
    auto* box = new QCheckBox(text, parent);
    box->setAccessibleName(text);
    box->setChecked(checked);
    return box;
}

QLabel* make_grey_label(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #555555;"));
    return label;
}

QLabel* make_bold_label(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    set_bold(label);
    return label;
}

void set_bold(QLabel* label) {
    QFont font = label->font();
    font.setPointSize(9);
    font.setBold(true);
    label->setFont(font);
}

QLabel* make_field_label(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return label;
}

QLabel* make_empty_state(QWidget* parent, const QString& text) {
    QLabel* label = make_grey_label(parent, text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QFrame* make_separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

int characters_wide(const QWidget* widget, int characters) {
    return QFontMetrics(widget->font()).horizontalAdvance(QLatin1Char('0')) * characters;
}

QTableView* make_table(QWidget* parent, QAbstractItemModel* model, bool sortable) {
    auto* table = new QTableView(parent);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the buttons under the table instead of from cell to cell.
    table->setTabKeyNavigation(false);
    table->installEventFilter(new RowEnterKey(table));  // owned by the table
    table->setWordWrap(false);
    table->setAlternatingRowColors(true);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->verticalHeader()->hide();
    // Fixed row heights: a reset of 100,000 rows then measures nothing per row.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    const int row_height = QFontMetrics(table->font()).height() + 6;
    table->verticalHeader()->setDefaultSectionSize(row_height);
    // In a small window the table gives up height down to its heading and
    // one row, which it scrolls through, and the rows around it stay whole.
    table->setMinimumHeight(2 * table->frameWidth() + table->horizontalHeader()->sizeHint().height() + row_height);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionsClickable(sortable);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    return table;
}

void bind_search_keys(QLineEdit* search) {
    // A window shortcut of the field itself: active only while the field is
    // shown, so the one search in view answers.
    auto* find = new QShortcut(QKeySequence::Find, search);  // owned by the field
    QObject::connect(find, &QShortcut::activated, search, [search] {
        search->setFocus(Qt::ShortcutFocusReason);
        search->selectAll();
    });
    search->installEventFilter(new SearchEscapeKey(search));  // owned by the field
}

void layout_column(QTableView* table, int column, int width, bool stretch) {
    QHeaderView* header = table->horizontalHeader();
    header->resizeSection(column, width);
    header->setSectionResizeMode(column, stretch ? QHeaderView::Stretch : QHeaderView::Interactive);
}

void show_sort_indicator(QTableView* table, int column, bool reverse) {
    QHeaderView* header = table->horizontalHeader();
    if (column < 0) {
        header->setSortIndicatorShown(false);
        return;
    }
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, reverse ? Qt::DescendingOrder : Qt::AscendingOrder);
}

std::vector<int> selected_rows(const QTableView* table) {
    std::vector<int> rows;
    if (table == nullptr || table->selectionModel() == nullptr) {
        return rows;
    }
    for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace korvel::app
