#include "app/scan_table_models.h"

#include <utility>

namespace korvel::app {

namespace {

QVariant heading(const std::vector<presentation::ColumnDefinition>& columns, int section, Qt::Orientation orientation,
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

bool is_cell(const QModelIndex& index, std::size_t rows, std::size_t columns) {
    return index.isValid() && index.row() >= 0 && static_cast<std::size_t>(index.row()) < rows && index.column() >= 0 &&
           static_cast<std::size_t>(index.column()) < columns;
}

}  // namespace

ControlsTableModel::ControlsTableModel(std::vector<presentation::ColumnDefinition> columns, std::int64_t models_found,
                                       QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), models_found_(models_found) {}

void ControlsTableModel::set_rows(std::vector<presentation::ControlRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int ControlsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ControlsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString ControlsTableModel::cell_text(const presentation::ControlRow& row, int column) const {
    const std::string_view key = columns_[static_cast<std::size_t>(column)].key;
    if (key == "literal") {
        return qt_text(row.literal);
    }
    if (key == "control_type") {
        return qt_text(row.control_type);
    }
    if (key == "occurrences") {
        return QString::fromStdString(presentation::format_found_in(row.occurrences, models_found_));
    }
    if (key == "match") {
        return qt_text(presentation::master_result_display(row.match_label));
    }
    return {};
}

QVariant ControlsTableModel::data(const QModelIndex& index, int role) const {
    if (!is_cell(index, rows_.size(), columns_.size())) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        return cell_text(rows_[static_cast<std::size_t>(index.row())], index.column());
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant ControlsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return heading(columns_, section, orientation, role);
}

ModelsTableModel::ModelsTableModel(std::vector<presentation::ColumnDefinition> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void ModelsTableModel::set_rows(std::shared_ptr<const std::vector<presentation::ModelRow>> all,
                                std::vector<const presentation::ModelRow*> rows) {
    beginResetModel();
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
    const presentation::ModelRow& row = *rows_[static_cast<std::size_t>(index.row())];
    const std::string_view key = columns_[static_cast<std::size_t>(index.column())].key;
    if (key == "relative_path") {
        return QString::fromStdString(row.relative_path);
    }
    if (key == "version") {
        return QString::fromStdString(row.version);
    }
    if (key == "bone_count") {
        return QString::fromStdString(row.bone_count);
    }
    if (key == "flex_count") {
        return QString::fromStdString(row.flex_count);
    }
    if (key == "control_count") {
        return QString::fromStdString(row.control_count);
    }
    if (key == "issue_label") {
        return QString::fromStdString(row.issue_label);
    }
    if (key == "path") {
        return native_path_text(row.path);
    }
    return {};
}

QVariant ModelsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return heading(columns_, section, orientation, role);
}

}  // namespace korvel::app
