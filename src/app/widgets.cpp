#include "app/widgets.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace korvel::app {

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
