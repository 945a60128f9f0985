#include "app/control_skeleton.h"

#include "app/qt_text.h"
#include "app/scan_panels.h"
#include "app/skeleton_view.h"
#include "app/widgets.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace korvel::app {

namespace pres = korvel::presentation;

namespace {

constexpr int GAP = 12;

std::shared_ptr<const pres::LoadedSkeleton> load(const std::filesystem::path& model) {
    return std::make_shared<const pres::LoadedSkeleton>(pres::load_skeleton(model));
}

std::pair<std::string, std::string> control_of(const pres::ControlRow& row) {
    return {std::string(row.literal), std::string(row.control_type)};
}

// The list's role holding a model's place in the control's model paths.
constexpr int MODEL_INDEX_ROLE = Qt::UserRole + 1;
// The most rows the list of models shows before it scrolls.
constexpr int PICKER_ROWS = 5;

// The control's models as a list to pick the pictured one from: each path
// within the scanned folder, cut in its middle so that the file name stays
// (the whole path in its tool tip), and above it, for more than one model,
// a search field that keeps the paths holding its text.
QTableView* add_model_picker(QWidget* holder, QVBoxLayout* side, const pres::ControlRow& row,
                             const std::optional<std::filesystem::path>& scanned) {
    auto* items = new QStandardItemModel(holder);
    int index = 0;
    for (const std::string_view path : row.model_paths) {
        const std::filesystem::path model = common::path_from_text(path);
        auto* item = new QStandardItem(qt_text(pres::path_within_scan(model, scanned)));  // owned by the model
        item->setToolTip(native_path_text(model));
        item->setData(index++, MODEL_INDEX_ROLE);
        item->setEditable(false);
        items->appendRow(item);
    }
    auto* found = new QSortFilterProxyModel(holder);
    found->setSourceModel(items);
    found->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // One column as wide as the side, so that a long path is cut in its
    // middle rather than scrolled sideways.
    auto* list = new QTableView(holder);
    list->setModel(found);
    list->setAccessibleName(QStringLiteral("Models"));
    list->setTextElideMode(Qt::ElideMiddle);
    list->setWordWrap(false);
    list->setShowGrid(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->horizontalHeader()->hide();
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    const int row_height = QFontMetrics(list->font()).height() + 4;
    list->verticalHeader()->setDefaultSectionSize(row_height);
    const int rows = std::clamp(items->rowCount(), 1, PICKER_ROWS);
    list->setFixedHeight(rows * row_height + 2 * list->frameWidth());
    if (items->rowCount() > 1) {
        auto* search = new QLineEdit(holder);
        search->setClearButtonEnabled(true);
        QObject::connect(search, &QLineEdit::textChanged, found, &QSortFilterProxyModel::setFilterFixedString);
        auto* search_row = new QHBoxLayout();
        search_row->addWidget(make_field_label(holder, qt_text(pres::SEARCH_MODELS_LABEL), search));
        search_row->addWidget(search, 1);
        side->addLayout(search_row);
    }
    side->addWidget(list);
    return list;
}

// The width a table needs to show every column at its own width.
int columns_width(const QTableView* table, const std::vector<pres::TableColumn<pres::ControlColumn>>& columns) {
    int width = 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width();
    for (const pres::TableColumn<pres::ControlColumn>& column : columns) {
        width += column.width;
    }
    return width;
}

// Lays out a table and, at its right, a picture that takes at most 45% of
// the width and only the width the table's columns can spare; hidden when
// that is less than SKELETON_MIN_WIDTH. Its size hints are the table's, so
// the picture never makes the window wider, and it shows only while the
// table does (a result without controls shows a text in its place).
class BesideTable : public QWidget {
public:
    BesideTable(QWidget* parent, int table_minimum, SkeletonView* picture)
        : QWidget(parent), table_minimum_(table_minimum), picture_(picture) {
        picture_->setParent(this);
    }

    // Takes the table in; its place in a layout must have been given to this
    // widget first, as taking the table removes it from there.
    void hold(QTableView* table) {
        table_ = table;
        setVisible(!table_->isHidden());
        table_->setParent(this);
        table_->show();
        table_->installEventFilter(this);
    }

    [[nodiscard]] QSize sizeHint() const override { return table_->sizeHint(); }
    [[nodiscard]] QSize minimumSizeHint() const override { return table_->minimumSizeHint(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == table_ && (event->type() == QEvent::HideToParent || event->type() == QEvent::ShowToParent)) {
            setVisible(event->type() == QEvent::ShowToParent);
        }
        return QWidget::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent* /*event*/) override {
        const int spare = width() - table_minimum_ - GAP;
        const int picture_width = std::min(spare, width() * 45 / 100);
        if (picture_width < SKELETON_MIN_WIDTH) {
            picture_->hide();
            table_->setGeometry(rect());
            return;
        }
        table_->setGeometry(0, 0, width() - picture_width - GAP, height());
        picture_->setGeometry(width() - picture_width, 0, picture_width, height());
        picture_->show();
    }

private:
    QTableView* table_ = nullptr;
    int table_minimum_;
    SkeletonView* picture_;
};

// Lights the control of the panel's one selected row, or nothing.
void follow_selection(ControlsPanel* panel, SkeletonView* picture) {
    const std::vector<int> rows = selected_rows(panel->table);
    if (rows.size() != 1) {
        picture->show_control(std::nullopt);
        return;
    }
    picture->show_control(control_of(panel->model->rows()[static_cast<std::size_t>(rows.front())]));
}

}  // namespace

ControlsPanel* with_skeleton_beside(ControlsPanel* panel, const std::filesystem::path& model) {
    auto* picture = new SkeletonView(panel);
    picture->show_model(load(model));
    auto* beside = new BesideTable(panel, columns_width(panel->table, panel->model->columns()), picture);
    // The table's place in the panel goes to the table and picture together.
    const std::unique_ptr<QLayoutItem> replaced(panel->layout()->replaceWidget(panel->table, beside));
    beside->hold(panel->table);
    const auto follow = [panel, picture] { follow_selection(panel, picture); };
    QObject::connect(panel->table->selectionModel(), &QItemSelectionModel::selectionChanged, picture, follow);
    QObject::connect(panel->model, &QAbstractItemModel::modelReset, picture, follow);
    return panel;
}

QWidget* with_control_skeleton(QWidget* parent, QWidget* details, const pres::ControlRow& row,
                               const std::optional<std::filesystem::path>& scanned) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(GAP);
    details->setParent(holder);
    layout->addWidget(details, 3);

    auto* side = new QVBoxLayout();
    side->setSpacing(4);
    // Copies: the dialog may outlive the result whose rows it was opened on.
    std::vector<std::filesystem::path> paths;
    for (const std::string_view path : row.model_paths) {
        paths.emplace_back(std::string(path));
    }
    QTableView* models = add_model_picker(holder, side, row, scanned);
    auto* picture = new SkeletonView(holder);
    picture->setMinimumWidth(SKELETON_MIN_WIDTH);
    side->addWidget(picture, 1);
    layout->addLayout(side, 2);

    const std::pair<std::string, std::string> control = control_of(row);
    const auto show = [picture, paths, control](const QModelIndex& current) {
        const int index = current.data(MODEL_INDEX_ROLE).toInt();
        if (current.isValid() && index >= 0 && index < static_cast<int>(paths.size())) {
            picture->show_model(load(paths[static_cast<std::size_t>(index)]));
            picture->show_control(control);
        }
    };
    QObject::connect(models->selectionModel(), &QItemSelectionModel::currentChanged, picture, show);
    models->setCurrentIndex(models->model()->index(0, 0));
    return holder;
}

}  // namespace korvel::app
