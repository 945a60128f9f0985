/*
 * Wraps items into lines, left to right, inside the width the layout is given. Measuring and
 * placing share one routine, arrange(), so the height from heightForWidth() matches what
 * setGeometry() lays out for the same width. Items that report themselves empty, such as hidden
 * widgets, take neither room nor spacing.
 */
#include "app/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace korvel::app {

FlowLayout::FlowLayout(QWidget* parent, int horizontal_spacing, int vertical_spacing)
    : QLayout(parent), horizontal_spacing_(horizontal_spacing), vertical_spacing_(vertical_spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() = default;

void FlowLayout::addItem(QLayoutItem* item) { items_.emplace_back(item); }

int FlowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)].get() : nullptr;
}

// Hands ownership to the caller: the pointer is released before its slot is erased, since erasing
// first would delete the item.
QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = items_[static_cast<std::size_t>(index)].release();
    items_.erase(items_.begin() + index);
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const auto& item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        // Spacing goes in only once some width has been added: widths 40 and 30 with spacing 10
        // give 40, then 80.
        width += (width > 0 ? horizontal_spacing_ : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const auto& item : items_) {
        if (!item->isEmpty()) {
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int line_height = 0;
    std::vector<QLayoutItem*> line;
    // Centres the line's items on its height, then starts the next line.
    auto end_line = [&] {
        if (apply) {
            for (QLayoutItem* item : line) {
                const QRect cell = item->geometry();
                // Centring waits for the end of the line because line_height is final only then; a
                // cell 20 high on a line of 30 moves down 5.
                item->setGeometry(QRect(cell.x(), y + (line_height - cell.height()) / 2, cell.width(), cell.height()));
            }
        }
        line.clear();
    };
    for (const auto& item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        const int width = std::min(hint.width(), area.width());
        // QRect::right() is x + width - 1, hence the + 1. In a width of 100 with spacing 10, items
        // of 40 go at 0 and 50; a third would end at 140, so it wraps. An item that opens a line
        // never wraps, which avoids a blank line above it.
        if (!line.empty() && x + width > area.right() + 1) {
            end_line();
            y += line_height + vertical_spacing_;
            x = area.x();
            line_height = 0;
        }
        const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : hint.height();
        if (apply) {
            item->setGeometry(QRect(x, y, width, height));
        }
        line.push_back(item.get());
        line_height = std::max(line_height, height);
        x += width + horizontal_spacing_;
    }
    end_line();
    const QMargins margins = contentsMargins();
    // The top margin is already in y, so just the bottom one is added.
    return y + line_height - rect.y() + margins.bottom();
}

}  // namespace korvel::app
