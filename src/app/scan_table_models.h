#pragma once
// Qt item models over the scan's presentation rows: the controls table and
// the models table. Cells are made on demand from the rows, so a table of
// 100,000 controls costs one row vector and nothing per cell.

#include "app/qt_text.h"
#include "presentation/scan_rows.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <memory>
#include <vector>

namespace korvel::app {

class ControlsTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    ControlsTableModel(std::vector<presentation::TableColumn<presentation::ControlColumn>> columns,
                       std::int64_t models_found, QObject* parent = nullptr);

    // Replaces every row (one model reset).
    void set_rows(std::vector<presentation::ControlRow> rows);
    [[nodiscard]] const std::vector<presentation::ControlRow>& rows() const { return rows_; }
    [[nodiscard]] const std::vector<presentation::TableColumn<presentation::ControlColumn>>& columns() const {
        return columns_;
    }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;

private:
    std::vector<presentation::TableColumn<presentation::ControlColumn>> columns_;
    std::int64_t models_found_ = 0;
    std::vector<presentation::ControlRow> rows_;
};

class ModelsTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ModelsTableModel(std::vector<presentation::TableColumn<presentation::ModelColumn>> columns,
                              QObject* parent = nullptr);

    // Shows `rows`, which point into `all` (one model reset); the model keeps
    // `all` alive for as long as it shows them.
    void set_rows(std::shared_ptr<const std::vector<presentation::ModelRow>> all,
                  std::vector<const presentation::ModelRow*> rows);
    [[nodiscard]] const std::vector<const presentation::ModelRow*>& rows() const { return rows_; }
    [[nodiscard]] const std::vector<presentation::TableColumn<presentation::ModelColumn>>& columns() const {
        return columns_;
    }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;

private:
    std::vector<presentation::TableColumn<presentation::ModelColumn>> columns_;
    std::shared_ptr<const std::vector<presentation::ModelRow>> all_;
    std::vector<const presentation::ModelRow*> rows_;
};

}  // namespace korvel::app
