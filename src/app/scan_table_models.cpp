/*
 * Feeds two Qt table views, one of controls and one of models, from row and column vectors held by
 * the models themselves. Columns are fixed at construction, while set_rows swaps the rows inside a
 * model reset. After that a view asks for counts, headings and cells, and each cell's text is
 * worked out anew on request, with nothing cached. The controls model owns its rows; the models
 * model holds pointers into a shared list that it keeps alive.
 */
#include "app/scan_table_models.h"

#include <utility>

namespace korvel::app {

namespace {

// Serves headerData of both models. A vertical heading, a section out of range or an unhandled
// role gets an invalid QVariant, which Qt takes as "nothing to say".
template <typename Key>
QVariant heading(const std::vector<presentation::TableColumn<Key>>& columns, int section, Qt::Orientation orientation,
                 int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns.size())) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return qt_text(columns[static_cast<std::size_t>(section)].heading);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

// Guards the vector accesses in data(). Signs are tested before the casts, so a negative row is
// never compared as a huge unsigned number. With 3 rows, row 2 passes and row 3 does not.
bool is_cell(const QModelIndex& index, std::size_t rows, std::size_t columns) {
    return index.isValid() && index.row() >= 0 && static_cast<std::size_t>(index.row()) < rows && index.column() >= 0 &&
           static_cast<std::size_t>(index.column()) < columns;
}

}  // namespace

ControlsTableModel::ControlsTableModel(std::vector<presentation::TableColumn<presentation::ControlColumn>> columns,
                                       std::int64_t models_found, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), models_found_(models_found) {}

void ControlsTableModel::set_rows(std::vector<presentation::ControlRow> rows) {
    // The rows must change between the begin and end calls: views drop their indexes and selection
    // on a reset and then read the new counts.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int ControlsTableModel::rowCount(const QModelIndex& parent) const {
    // Only the root has rows. A valid parent is a cell, and answering 0 for it keeps the table
    // flat instead of a tree.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ControlsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ControlsTableModel::data(const QModelIndex& index, int role) const {
    if (!is_cell(index, rows_.size(), columns_.size())) {
        return {};
    }
    // The tooltip repeats the cell's text, so text cut off by a narrow column can still be read in
    // full.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const presentation::ControlRow& row = rows_[static_cast<std::size_t>(index.row())];
        return qt_text(
            presentation::cell_text(row, columns_[static_cast<std::size_t>(index.column())].key, models_found_));
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant ControlsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return heading(columns_, section, orientation, role);
}

ModelsTableModel::ModelsTableModel(std::vector<presentation::TableColumn<presentation::ModelColumn>> columns,
                                   QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void ModelsTableModel::set_rows(std::shared_ptr<const std::vector<presentation::ModelRow>> all,
                                std::vector<const presentation::ModelRow*> rows) {
    beginResetModel();
    // Once the old list loses its last owner here, the old pointers in rows_ may dangle until the
    // next line replaces them. Nothing may read rows_ between the two.
    all_ = std::move(all);
    rows_ = std::move(rows);
    endResetModel();
}

int ModelsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ModelsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ModelsTableModel::data(const QModelIndex& index, int role) const {
    if (!is_cell(index, rows_.size(), columns_.size())) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    // The pointer is followed without a null check, so each entry given to set_rows must point to
    // a live row of the shared list.
    const presentation::ModelRow& row = *rows_[static_cast<std::size_t>(index.row())];
    return qt_text(presentation::cell_text(row, columns_[static_cast<std::size_t>(index.column())].key));
}

QVariant ModelsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return heading(columns_, section, orientation, role);
}

}  // namespace korvel::app
