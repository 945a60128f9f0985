#pragma once
// The Qt item model of the folder comparison's pairs table: one column per
// column description, each cell the row's text of its key.

#include "presentation/folder_comparison.h"

#include <QAbstractTableModel>

#include <vector>

namespace korvel::app {

class FolderPairsTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit FolderPairsTableModel(QObject* parent = nullptr);

    // Replaces every row (one model reset).
    void set_rows(std::vector<presentation::FolderPairRow> rows);
    [[nodiscard]] const std::vector<presentation::FolderPairRow>& rows() const { return rows_; }
    [[nodiscard]] const std::vector<presentation::TableColumn<presentation::FolderColumn>>& columns() const {
        return columns_;
    }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;

private:
    std::vector<presentation::TableColumn<presentation::FolderColumn>> columns_;
    std::vector<presentation::FolderPairRow> rows_;
};

}  // namespace korvel::app
