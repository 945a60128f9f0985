#pragma once
// Qt item models over the comparison's presentation rows: the section list,
// the change table (whose columns follow the section and the Show choices)
// and the full-list table. Cells are made on demand from the rows.

#include "app/qt_text.h"
#include "presentation/comparison_rows.h"
#include "presentation/overlap_lens.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace korvel::app {

// "Section" and "Changes" ("Not comparable" for a section that is not).
class SectionsTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void set_rows(std::vector<presentation::SectionSummaryRow> rows);
    [[nodiscard]] const std::vector<presentation::SectionSummaryRow>& rows() const { return rows_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;

private:
    std::vector<presentation::SectionSummaryRow> rows_;
};

// One column per column description, each cell the row's text of its key.
class ChangesTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the columns and every row (one model reset).
    void set_content(std::vector<presentation::TableColumn<presentation::ChangeColumn>> columns,
                     std::vector<presentation::DiffChangeRow> rows);
    [[nodiscard]] const std::vector<presentation::TableColumn<presentation::ChangeColumn>>& columns() const {
        return columns_;
    }
    [[nodiscard]] const std::vector<presentation::DiffChangeRow>& rows() const { return rows_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;

private:
    std::vector<presentation::TableColumn<presentation::ChangeColumn>> columns_;
    std::vector<presentation::DiffChangeRow> rows_;
};

// The literal with its membership in each model ("Yes" or "No", centred).
class OverlapTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // The sort key of each column: the name, then the presence twice.
    static constexpr presentation::OverlapColumn COLUMN_SORT_KEYS[3] = {presentation::OverlapColumn::literal,
                                                                        presentation::OverlapColumn::presence,
                                                                        presentation::OverlapColumn::presence};

    void set_rows(std::vector<presentation::OverlapRow> rows);
    // The first column's heading (the section's identity column label).
    void set_identity_heading(const QString& heading);
    [[nodiscard]] const std::vector<presentation::OverlapRow>& rows() const { return rows_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;

private:
    QString identity_heading_ = QStringLiteral("Name");
    std::vector<presentation::OverlapRow> rows_;
};

}  // namespace korvel::app
