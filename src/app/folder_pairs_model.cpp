/*
 * Serves a flat, read-only table to Qt views. The columns are fetched once at construction, the
 * rows are swapped in whole by set_rows, and data joins the two by asking for the row's text under
 * the column's key. Before the first set_rows the table has headings and no rows.
 */
#include "app/folder_pairs_model.h"

#include "app/qt_text.h"

#include <utility>

namespace korvel::app {

namespace pres = korvel::presentation;

FolderPairsTableModel::FolderPairsTableModel(QObject* parent)
    : QAbstractTableModel(parent), columns_(pres::folder_table_columns()) {}

void FolderPairsTableModel::set_rows(std::vector<pres::FolderPairRow> rows) {
    // The swap must sit between the begin and end calls, as views drop their indexes and selection
    // on a reset and then read the counts again.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int FolderPairsTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FolderPairsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant FolderPairsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= rows_.size() ||
        index.column() < 0 || static_cast<std::size_t>(index.column()) >= columns_.size()) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The tooltip gets the same text as the cell, so a value cut short by a narrow column can
    // still be read.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    const pres::FolderPairRow& row = rows_[static_cast<std::size_t>(index.row())];
    return qt_text(pres::cell_text(row, columns_[static_cast<std::size_t>(index.column())].key));
}

QVariant FolderPairsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || static_cast<std::size_t>(section) >= columns_.size()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return qt_text(columns_[static_cast<std::size_t>(section)].heading);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

}  // namespace korvel::app
