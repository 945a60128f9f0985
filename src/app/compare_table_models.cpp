/*
 * Three table models answer a view's questions about size, cell and heading from vectors they own,
 * so a view's row number is also the index into rows(). The setters take their rows by value and
 * move them in between the begin and end of a model reset, which makes attached views drop their
 * old indexes and selection. Each data() call first checks the index against the current bounds,
 * then the role, and only then reads a row; roles it does not serve get an empty QVariant.
 */
#include "app/compare_table_models.h"

#include <utility>

namespace korvel::app {

namespace pres = korvel::presentation;

namespace {

// With 3 rows and 2 columns, row 2, column 1 passes, while row 3 or column 2 fails. The vector
// lookups in data() rely on this check having passed.
bool is_cell(const QModelIndex& index, std::size_t rows, std::size_t columns) {
    return index.isValid() && index.row() >= 0 && static_cast<std::size_t>(index.row()) < rows && index.column() >= 0 &&
           static_cast<std::size_t>(index.column()) < columns;
}

QVariant left_aligned() { return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter); }

// The vertical header gets an empty answer, so no row numbers are shown; the base class would give
// section + 1.
QVariant heading_of(const QStringList& headings, int section, Qt::Orientation orientation, int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= headings.size()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return headings[section];
    }
    if (role == Qt::TextAlignmentRole) {
        return left_aligned();
    }
    return {};
}

}  // namespace

void SectionsTableModel::set_rows(std::vector<pres::SectionSummaryRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// A valid parent is a cell, and cells of a table have no children, hence 0 rows below it.
int SectionsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SectionsTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant SectionsTableModel::data(const QModelIndex& index, int role) const {
    if (!is_cell(index, rows_.size(), 2)) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return left_aligned();
    }
    // The tool tip repeats the cell's text, so that a value cut by a narrow column can still be
    // read whole.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    const pres::SectionSummaryRow& row = rows_[static_cast<std::size_t>(index.row())];
    if (index.column() == 0) {
        return qt_text(row.label);
    }
    return row.comparable() ? QString::number(row.total_changes()) : QStringLiteral("Not comparable");
}

QVariant SectionsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return heading_of({QStringLiteral("Section"), QStringLiteral("Changes")}, section, orientation, role);
}

// Columns and rows change inside the same reset because data() pairs a row with a column's key; a
// view must not see new columns over old rows.
void ChangesTableModel::set_content(std::vector<pres::TableColumn<pres::ChangeColumn>> columns,
                                    std::vector<pres::DiffChangeRow> rows) {
    beginResetModel();
    columns_ = std::move(columns);
    rows_ = std::move(rows);
    endResetModel();
}

int ChangesTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ChangesTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ChangesTableModel::data(const QModelIndex& index, int role) const {
    if (!is_cell(index, rows_.size(), columns_.size())) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return left_aligned();
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    const pres::DiffChangeRow& row = rows_[static_cast<std::size_t>(index.row())];
    return qt_text(pres::cell_text(row, columns_[static_cast<std::size_t>(index.column())].key));
}

QVariant ChangesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Built from the current columns on each call, so the headings cannot lag behind
    // set_content().
    QStringList headings;
    for (const pres::TableColumn<pres::ChangeColumn>& column : columns_) {
        headings << qt_text(column.heading);
    }
    return heading_of(headings, section, orientation, role);
}

void OverlapTableModel::set_rows(std::vector<pres::OverlapRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Announces a change of heading 0 alone, without a reset, so the rows and the view's selection
// stay.
void OverlapTableModel::set_identity_heading(const QString& heading) {
    identity_heading_ = heading;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

int OverlapTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int OverlapTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant OverlapTableModel::data(const QModelIndex& index, int role) const {
    if (!is_cell(index, rows_.size(), 3)) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return index.column() == 0 ? left_aligned() : QVariant::fromValue(Qt::AlignCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    const pres::OverlapRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
        case 0:
            return qt_text(row.literal);
        case 1:
            return qt_text(pres::membership_cell_text(row.in_old));
        // Column 2, as is_cell() lets only 0 to 2 through.
        default:
            return qt_text(pres::membership_cell_text(row.in_new));
    }
}

QVariant OverlapTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Has to come before heading_of(), which would align these headings left; section 0 falls
    // through to it and matches its left-aligned cells.
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section > 0) {
        return QVariant::fromValue(Qt::AlignCenter);
    }
    return heading_of({identity_heading_, QStringLiteral("Old Model"), QStringLiteral("New Model")}, section,
                      orientation, role);
}

}  // namespace korvel::app
