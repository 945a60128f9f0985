/*
 * Runs the tab that compares two models. request_compare() checks the paths, takes the shared
 * guard and starts a worker thread, which posts its outcome to a queue; a timer on the GUI thread
 * empties that queue, so the worker stays away from the widgets. on_done() stores the report and
 * its section rows, and choosing a section derives the change rows and full-list rows from it.
 * Filters and sorting then work on copies of these stored rows and refill the table models. After
 * a change of section or mode, lay_out_details() is followed by a refresh.
 */
#include "app/compare_tab.h"

#include "app/compare_table_models.h"
#include "app/file_actions.h"
#include "app/file_drops.h"
#include "app/flow_layout.h"
#include "app/primary_button.h"
#include "app/prompts.h"
#include "app/qt_text.h"
#include "app/settings.h"
#include "presentation/scan_rows.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <thread>

namespace korvel::app {

namespace fs = std::filesystem;
namespace pres = korvel::presentation;

namespace {

// In milliseconds: a finished comparison normally waits about a tenth of a second at most before
// it is shown.
constexpr int QUEUE_POLL_MS = 100;
constexpr int SECTION_COLUMN_WIDTH = 190;
constexpr int CHANGES_COLUMN_WIDTH = 110;
constexpr int REASON_WRAP_WIDTH = 600;

// Meant for a comparable section without change rows. A section that is not comparable shows its
// reason instead, so the two cases cannot be confused.
const QString EMPTY_NO_DIFFERENCES = QStringLiteral("No factual structural differences found.");

// The test is on the optional and not on the number, so a stored 0 still reads "MDL v0".
QString version_text(const std::optional<std::int32_t>& version) {
    return version ? QStringLiteral("MDL v%1").arg(*version) : QStringLiteral("MDL version unknown");
}

// False for a folder and for a missing file; the error code form keeps a failed lookup from
// throwing.
bool is_file(const QString& path) {
    std::error_code ec;
    return fs::is_regular_file(to_path(path), ec);
}

// Sets the text of a line of the results; an empty line is hidden, so that
// it takes no height from the table in a small window.
void set_line_text(QLabel* line, const QString& text) {
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

// A filter row's widgets.
struct FilterRow {
    // Plain pointers: Qt's parent chain owns the widgets, so this struct can be copied and dropped
    // freely.
    QWidget* row = nullptr;
    QLabel* search_label = nullptr;
    QLineEdit* search = nullptr;
    std::array<QCheckBox*, 3> boxes{};
};

// A search label and entry, then "Show:" and three ticked check boxes, which
// go under the search when the row is too narrow for both.
FilterRow make_filter_row(QWidget* parent, const QString& search_label, int search_characters,
                          const std::array<QString, 3>& box_texts) {
    FilterRow parts;
    parts.row = new QWidget(parent);
    auto* flow = new FlowLayout(parts.row, 20, 4);
    // Label and entry share one widget, as do "Show:" and its boxes below, so the flow moves each
    // group as a whole and does not part a label from its field.
    auto* search_group = new QWidget(parts.row);
    auto* search_line = new QHBoxLayout(search_group);
    search_line->setContentsMargins(0, 0, 0, 0);
    search_line->setSpacing(4);
    parts.search = new QLineEdit(search_group);
    parts.search->setFixedWidth(characters_wide(parts.search, search_characters));
    parts.search->setClearButtonEnabled(true);
    bind_search_keys(parts.search);
    // The entry is made before its label because the label takes it as an argument; the layout
    // still puts the label first.
    parts.search_label = make_field_label(search_group, search_label, parts.search);
    search_line->addWidget(parts.search_label);
    search_line->addWidget(parts.search);
    flow->addWidget(search_group);

    auto* show_group = new QWidget(parts.row);
    auto* show_line = new QHBoxLayout(show_group);
    show_line->setContentsMargins(0, 0, 0, 0);
    show_line->setSpacing(0);
    show_line->addWidget(new QLabel(QStringLiteral("Show:"), show_group));
    for (std::size_t i = 0; i < box_texts.size(); ++i) {
        // The box is ticked here, before connect_filters() runs, so this sets off no refresh. The
        // filter flags therefore have to start out as on as well.
        parts.boxes[i] = make_check_box(show_group, box_texts[i], true);
        // 4 pixels after "Show:", then 8 between one box and the next.
        show_line->addSpacing(i == 0 ? 4 : 8);
        show_line->addWidget(parts.boxes[i]);
    }
    flow->addWidget(show_group);
    return parts;
}

}  // namespace

// The order of the steps counts. The path rows must exist before the saved paths are written into
// them, the filter widgets before connect_filters(), the compare button before set_busy(), and the
// tables and labels before the first refresh_change_view().
DiffGuiApp::DiffGuiApp(QWidget* parent, QWidget* root, SharedOperationGuard& shared_guard)
    : QWidget(parent), root_(root), guard_(shared_guard) {
    guard_.register_listener([this](bool busy) { set_busy(busy); });
    const Settings settings = load_config();
    auto* layout = new QVBoxLayout(this);  // Qt's parent chain owns every widget of the tab
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    build_setup(layout);
    old_row_.entry->setText(QString::fromStdString(setting_text(settings, "diff_old_path", "")));
    new_row_.entry->setText(QString::fromStdString(setting_text(settings, "diff_new_path", "")));
    build_status_row(layout);
    build_results(layout);
    build_folder_mode(layout);
    connect_filters();
    setAcceptDrops(true);
    // The guard is shared, so an operation may already be running when the tab is built; the
    // button takes on that state at once.
    set_busy(guard_.running());

    lay_out_details();
    // No section is chosen yet, so this hides the table and shows the text for an empty tab in its
    // place.
    refresh_change_view();

    poll_timer_ = new QTimer(this);
    poll_timer_->setInterval(QUEUE_POLL_MS);
    connect(poll_timer_, &QTimer::timeout, this, &DiffGuiApp::poll_queue);
    // The timer keeps running between comparisons too, so start_compare() does not have to start
    // it.
    poll_timer_->start();
}

// Builds the label, entry and four buttons of one model and returns the pointers. The handlers
// capture the entry pointer by value, because the local row is gone by the time they run. That
// pointer is also what lets the same browse, reveal and copy methods serve both models.
ModelPathRow DiffGuiApp::make_path_row(QWidget* parent, QBoxLayout* column, const QString& label_text) {
    ModelPathRow row;
    row.entry = new QLineEdit(parent);
    row.entry->setAcceptDrops(false);  // a dropped file goes to the tab, which fills the entry
    QLabel* label = make_bold_label(parent, label_text);
    row.label = label;
    label->setBuddy(row.entry);
    row.entry->setAccessibleName(label_text);
    column->addWidget(label);
    column->addSpacing(2);
    auto* line = new QHBoxLayout();
    line->setSpacing(6);
    line->addWidget(row.entry, 1);
    row.browse = make_button(parent, QStringLiteral("Browse"));
    row.choose_folder = make_button(parent, QStringLiteral("Folder\u2026"));
    row.choose_folder->setToolTip(QStringLiteral("Choose a folder of models to compare with another folder"));
    row.show_in_folder = make_button(parent, QStringLiteral("Show in Folder"));
    row.copy_path = make_button(parent, QStringLiteral("Copy Model Path"));
    line->addWidget(row.browse);
    line->addWidget(row.choose_folder);
    line->addWidget(row.show_in_folder);
    line->addWidget(row.copy_path);
    column->addLayout(line);

    QLineEdit* entry = row.entry;
    // Enter in either entry does the same as the compare button.
    connect(entry, &QLineEdit::returnPressed, this, &DiffGuiApp::request_compare);
    connect(row.browse, &QPushButton::clicked, this, [this, entry] { browse(entry); });
    connect(row.choose_folder, &QPushButton::clicked, this, [this, entry] { browse_folder(entry); });
    connect(row.show_in_folder, &QPushButton::clicked, this, [this, entry] { reveal(entry); });
    connect(row.copy_path, &QPushButton::clicked, this, [this, entry] { copy_path(entry); });
    return row;
}

void DiffGuiApp::build_setup(QVBoxLayout* layout) {
    auto* setup = new QGroupBox(QStringLiteral("Models to Compare"), this);
    auto* column = new QVBoxLayout(setup);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);
    old_row_ = make_path_row(setup, column, QStringLiteral("Old Model"));
    column->addSpacing(8);
    new_row_ = make_path_row(setup, column, QStringLiteral("New Model"));
    column->addSpacing(12);
    auto* action_row = new QHBoxLayout();
    // Swapping the two paths, at the free left end of the action row.
    swap_button_ = make_button(setup, QStringLiteral("Swap"));
    swap_button_->setToolTip(QStringLiteral("Swap the Old Model and the New Model"));
    action_row->addWidget(swap_button_);
    action_row->addStretch(1);
    compare_button_ = make_primary_button(setup, QStringLiteral("Compare Models"), COMPARE_ACCENT);
    action_row->addWidget(compare_button_);
    column->addLayout(action_row);
    layout->addWidget(setup);
    connect(compare_button_, &QPushButton::clicked, this, &DiffGuiApp::request_compare);
    connect(swap_button_, &QPushButton::clicked, this, &DiffGuiApp::swap_paths);
}

// Label and bar sit in one widget so that the whole row can be hidden and take no height.
// start_compare() shows it, on_done() and clear_results() hide it, and on_error() leaves it up
// with the error status.
void DiffGuiApp::build_status_row(QVBoxLayout* layout) {
    status_row_ = new QWidget(this);
    auto* status_layout = new QVBoxLayout(status_row_);
    status_layout->setContentsMargins(0, 8, 0, 0);
    status_layout->setSpacing(6);
    status_label_ = new QLabel(status_row_);
    status_label_->setAccessibleDescription(QStringLiteral("Status"));
    progress_ = new QProgressBar(status_row_);
    progress_->setAccessibleName(QStringLiteral("Comparison progress"));
    progress_->setTextVisible(false);
    progress_->hide();
    status_layout->addWidget(status_label_);
    status_layout->addWidget(progress_);
    status_row_->hide();
    layout->addWidget(status_row_);
}

void DiffGuiApp::build_results(QVBoxLayout* layout) {
    layout->addSpacing(8);
    auto* group = new QGroupBox(QStringLiteral("Results"), this);
    results_group_ = group;
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);
    column->addWidget(build_header(group));
    column->addSpacing(8);
    column->addWidget(make_separator(group));
    column->addSpacing(8);
    auto* main_area = new QHBoxLayout();
    main_area->setSpacing(10);
    main_area->addWidget(build_left_column(group));
    main_area->addWidget(build_right_column(group), 1);
    // The tables get the stretch, so extra window height goes to them and not to the header or the
    // buttons.
    column->addLayout(main_area, 1);
    column->addSpacing(8);
    auto* bottom = new QHBoxLayout();
    export_ = make_button(group, QStringLiteral("Export Comparison"));
    // Off until on_done() has stored a report; clear_results() turns it off again.
    export_->setEnabled(false);
    clear_ = make_button(group, QStringLiteral("Clear Results"));
    bottom->addWidget(export_);
    back_to_folder_ = make_button(group, QStringLiteral("Back to the folder"));
    back_to_folder_->hide();
    bottom->addSpacing(6);
    bottom->addWidget(back_to_folder_);
    bottom->addStretch(1);
    bottom->addWidget(clear_);
    column->addLayout(bottom);
    layout->addWidget(group, 1);
    connect(back_to_folder_, &QPushButton::clicked, this, &DiffGuiApp::back_to_folder);
    connect(export_, &QPushButton::clicked, this, &DiffGuiApp::export_comparison);
    connect(clear_, &QPushButton::clicked, this, &DiffGuiApp::clear_results);
}

// A grid with one row per model. Columns 0 to 2 hold the side, file name and version, column 3 is
// a gap, column 4 holds the summary above the counts, and column 5 the details button.
QWidget* DiffGuiApp::build_header(QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* grid = new QGridLayout(header);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(2);
    grid->addWidget(make_bold_label(header, QStringLiteral("Old Model")), 0, 0);
    grid->addWidget(make_bold_label(header, QStringLiteral("New Model")), 1, 0);
    // The file name takes up to 36 characters, down to 14 ending in "…" when
    // the summary needs the room (the full path is its tool tip); the versions
    // line up beside it. Labels that show a value are named by it for screen
    // readers; what the value is goes in their description.
    auto model_labels = [header, grid](QLabel*& name, QLabel*& version, const QString& side, int row) {
        name = new ElidingLabel(header);
        name->setContentsMargins(12, 0, 0, 0);
        // The 12 is the left margin set above. It is added so that 14 and 36 characters measure
        // the text alone: without it the margin would eat into the room for the name.
        name->setMinimumWidth(12 + characters_wide(name, 14));
        name->setMaximumWidth(12 + characters_wide(name, 36));
        name->setAccessibleDescription(side + QStringLiteral(" file name"));
        version = new QLabel(header);
        version->setContentsMargins(12, 0, 0, 0);
        version->setAccessibleDescription(side + QStringLiteral(" version"));
        grid->addWidget(name, row, 1);
        grid->addWidget(version, row, 2);
    };
    model_labels(old_name_, old_version_, QStringLiteral("Old Model"), 0);
    model_labels(new_name_, new_version_, QStringLiteral("New Model"), 1);
    // Spare width goes to the file names, up to their maximum width.
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(3, 24);
    grid->setColumnStretch(3, 0);
    // The rollup wraps rather than run under the button; the flex count goes
    // under the bone count when they do not fit side by side.
    summary_ = new WrappingLabel(header);
    set_bold(summary_);
    summary_->setAccessibleDescription(QStringLiteral("Summary"));
    grid->addWidget(summary_, 0, 4);
    auto* counts = new QWidget(header);
    auto* counts_flow = new FlowLayout(counts, 20, 2);
    // Builds a caption with its value and returns only the value label, the part that on_done()
    // fills. Each pair is a widget of its own, so it wraps as a whole.
    auto count_group = [counts, counts_flow](const QString& caption) {
        auto* group = new QWidget(counts);
        auto* line = new QHBoxLayout(group);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* value = new QLabel(group);
        value->setAccessibleDescription(caption);
        line->addWidget(new QLabel(caption, group));
        line->addWidget(value);
        counts_flow->addWidget(group);
        return value;
    };
    bones_count_ = count_group(QStringLiteral("Bones"));
    flex_count_ = count_group(QStringLiteral("Flex Controls"));
    grid->addWidget(counts, 1, 4);
    // The cell carries the 24 pixel gap to the summary, so the button itself needs no margin.
    auto* details_cell = new QWidget(header);
    auto* details_row = new QHBoxLayout(details_cell);
    details_row->setContentsMargins(24, 0, 0, 0);
    details_all_ = make_button(details_cell, QStringLiteral("Comparison Details"));
    details_all_->setEnabled(false);
    details_row->addWidget(details_all_);
    grid->addWidget(details_cell, 0, 5, Qt::AlignRight);
    connect(details_all_, &QPushButton::clicked, this, &DiffGuiApp::show_comparison_details);
    return header;
}

// Builds the section filters and the table that lists the sections. Picking a row there drives the
// right column through on_section_selected().
QWidget* DiffGuiApp::build_left_column(QWidget* parent) {
    auto* left = new QWidget(parent);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* filters = new QHBoxLayout();
    filters->setSpacing(6);
    filters->addWidget(make_grey_label(left, QStringLiteral("Show sections:")));
    show_comparable_ = make_check_box(left, QStringLiteral("Comparable"), true);
    show_not_comparable_ = make_check_box(left, QStringLiteral("Not comparable"), true);
    filters->addWidget(show_comparable_);
    filters->addWidget(show_not_comparable_);
    filters->addStretch(1);
    column->addLayout(filters);
    column->addSpacing(6);
    auto* label = new QLabel(QStringLiteral("Sections"), left);
    column->addWidget(label);
    column->addSpacing(2);
    sections_model_ = new SectionsTableModel(left);
    section_table_ = make_table(left, sections_model_, false);
    layout_column(section_table_, 0, SECTION_COLUMN_WIDTH, false);
    layout_column(section_table_, 1, CHANGES_COLUMN_WIDTH, false);
    section_table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The width set below fits the two columns, 190 + 110 = 300 pixels, plus frame and scroll bar,
    // so no horizontal bar is needed. The vertical bar is always on, which makes its width a fixed
    // part of that sum.
    section_table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    section_table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    section_table_->setAccessibleName(label->text());
    label->setBuddy(section_table_);
    // The two columns, the frame and the scroll bar.
    section_table_->setFixedWidth(SECTION_COLUMN_WIDTH + CHANGES_COLUMN_WIDTH + 2 * section_table_->frameWidth() +
                                  section_table_->verticalScrollBar()->sizeHint().width());
    column->addWidget(section_table_, 1);
    // A view gets a new selection model whenever it is given another model, so this connection
    // lasts only as long as the table keeps the model it has now. Changing the rows through
    // set_rows() leaves it in place.
    connect(section_table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DiffGuiApp::on_section_selected);
    return left;
}

QWidget* DiffGuiApp::build_change_filter_row(QWidget* parent) {
    // The order of the texts decides which box is which: the indexes 0 to 2 below have to match
    // it.
    const FilterRow row =
        make_filter_row(parent, QStringLiteral("Search changes:"), 24,
                        {QStringLiteral("Added"), QStringLiteral("Removed"), QStringLiteral("Changed")});
    change_search_ = row.search;
    show_added_ = row.boxes[0];
    show_removed_ = row.boxes[1];
    show_changed_ = row.boxes[2];
    return row.row;
}

QWidget* DiffGuiApp::build_overlap_filter_row(QWidget* parent) {
    // No section is chosen yet, hence nullopt; show_section() later puts in the label text for the
    // chosen section.
    const FilterRow row =
        make_filter_row(parent, qt_text(pres::overlap_search_label(std::nullopt)), 20,
                        {QStringLiteral("Both models"), QStringLiteral("Old only"), QStringLiteral("New only")});
    overlap_search_ = row.search;
    overlap_search_label_ = row.search_label;
    show_both_ = row.boxes[0];
    show_old_only_ = row.boxes[1];
    show_new_only_ = row.boxes[2];
    return row.row;
}

// Stacks the reason line, the filter rows, the record area and the row buttons. The change table,
// the full-list table and the empty text share the record area by being shown and hidden in turn:
// after a refresh at most one of them is visible.
QWidget* DiffGuiApp::build_right_column(QWidget* parent) {
    auto* right = new QWidget(parent);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    reason_ = new QLabel(right);
    reason_->setStyleSheet(QStringLiteral("color: #a33;"));
    reason_->setWordWrap(true);
    reason_->setMaximumWidth(REASON_WRAP_WIDTH);
    reason_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    reason_->setAccessibleDescription(QStringLiteral("Reason"));
    reason_->setContentsMargins(0, 0, 0, 4);
    reason_->hide();
    column->addWidget(reason_);

    detail_layout_ = new QVBoxLayout();
    detail_layout_->setSpacing(0);
    // Starts with the text for no section; show_section() replaces it for sections that have a
    // full list.
    full_list_switch_ = make_check_box(right, qt_text(pres::full_list_mode_label(std::nullopt)), false);
    detail_layout_->addWidget(full_list_switch_);
    change_filter_row_ = build_change_filter_row(right);
    detail_layout_->addWidget(change_filter_row_);
    overlap_filter_row_ = build_overlap_filter_row(right);
    detail_layout_->addWidget(overlap_filter_row_);
    overlap_counts_ = new QLabel(right);
    overlap_counts_->setAccessibleDescription(QStringLiteral("Counts"));
    overlap_counts_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    overlap_counts_->setContentsMargins(0, 2, 0, 0);
    detail_layout_->addWidget(overlap_counts_);
    column->addLayout(detail_layout_);
    column->addSpacing(6);

    changes_model_ = new ChangesTableModel(right);
    change_table_ = make_table(right, changes_model_, true);
    change_table_->setAccessibleName(QStringLiteral("Changes"));
    column->addWidget(change_table_, 1);
    overlap_model_ = new OverlapTableModel(right);
    full_list_table_ = make_table(right, overlap_model_, true);
    layout_column(full_list_table_, 0, 280, true);
    layout_column(full_list_table_, 1, 90, false);
    layout_column(full_list_table_, 2, 90, false);
    // Fixed means the user cannot drag these two columns to another width.
    full_list_table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    full_list_table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    full_list_table_->setAccessibleName(QStringLiteral("Full list"));
    full_list_table_->hide();
    column->addWidget(full_list_table_, 1);
    empty_label_ = make_empty_state(right, QString());
    empty_label_->setAccessibleDescription(QStringLiteral("Empty state"));
    column->addWidget(empty_label_, 1);

    column->addSpacing(6);
    auto* actions = new QHBoxLayout();
    actions->setSpacing(6);
    details_ = make_button(right, QStringLiteral("Details"));
    copy_name_ = make_button(right, QStringLiteral("Copy Name"));
    details_->setEnabled(false);
    copy_name_->setEnabled(false);
    actions->addWidget(details_);
    actions->addWidget(copy_name_);
    actions->addStretch(1);
    column->addLayout(actions);
    footer_ = new QLabel(right);
    footer_->setAccessibleDescription(QStringLiteral("Footer"));
    footer_->setContentsMargins(0, 4, 0, 0);
    column->addWidget(footer_);

    connect(details_, &QPushButton::clicked, this, &DiffGuiApp::show_record_details);
    connect(copy_name_, &QPushButton::clicked, this, &DiffGuiApp::copy_names);
    // Both tables use the same handlers, which ask shown_table() at the time of the call which of
    // the two counts.
    for (QTableView* table : {change_table_, full_list_table_}) {
        connect(table, &QTableView::doubleClicked, this, &DiffGuiApp::show_record_details);
        connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &DiffGuiApp::update_row_actions);
    }
    // The columns change with the section and the kind filters, so the clicked index is looked up
    // in the current list and checked against its size first. click() records the choice and the
    // refresh applies it.
    connect(change_table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const std::vector<pres::TableColumn<pres::ChangeColumn>>& columns = changes_model_->columns();
        if (section >= 0 && static_cast<std::size_t>(section) < columns.size()) {
            change_sort_.click(columns[static_cast<std::size_t>(section)].key);
            refresh_change_view();
        }
    });
    // This table has the same three columns for every section, so a constant list indexed by
    // column gives the sort key.
    connect(full_list_table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < 3) {
            overlap_sort_.click(OverlapTableModel::COLUMN_SORT_KEYS[section]);
            refresh_full_list_view();
        }
    });
    return right;
}

// Each filter handler stores its new value first and then refreshes its own view. A refresh
// returns early while its view is hidden, so a stored value takes effect when that view is next
// shown.
void DiffGuiApp::connect_filters() {
    connect(change_search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        change_filters_.search = text;
        refresh_change_view();
    });
    // Pairs each box with the member it controls, so one loop can connect them all.
    const std::pair<QCheckBox*, bool ChangeFilters::*> change_flags[] = {
        {show_added_, &ChangeFilters::show_added},
        {show_removed_, &ChangeFilters::show_removed},
        {show_changed_, &ChangeFilters::show_changed},
    };
    for (const auto& [box, flag] : change_flags) {
        // flag = flag copies the member pointer into the handler; the local array it comes from is
        // gone when a box is toggled.
        connect(box, &QCheckBox::toggled, this, [this, flag = flag](bool on) {
            change_filters_.*flag = on;
            refresh_change_view();
        });
    }
    connect(overlap_search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        overlap_filters_.search = text;
        refresh_full_list_view();
    });
    const std::pair<QCheckBox*, bool OverlapFilters::*> overlap_flags[] = {
        {show_both_, &OverlapFilters::show_both},
        {show_old_only_, &OverlapFilters::show_old_only},
        {show_new_only_, &OverlapFilters::show_new_only},
    };
    for (const auto& [box, flag] : overlap_flags) {
        connect(box, &QCheckBox::toggled, this, [this, flag = flag](bool on) {
            overlap_filters_.*flag = on;
            refresh_full_list_view();
        });
    }
    // These two have no stored filter value: refresh_sections() reads the boxes directly.
    connect(show_comparable_, &QCheckBox::toggled, this, &DiffGuiApp::refresh_sections);
    connect(show_not_comparable_, &QCheckBox::toggled, this, &DiffGuiApp::refresh_sections);
    // toggled also fires when code changes the switch, so set_full_list() goes through here as
    // well. clear_results() blocks the signal to avoid that.
    connect(full_list_switch_, &QCheckBox::toggled, this, [this](bool on) {
        full_list_ = on;
        lay_out_details();
        refresh_view();
    });
}

void DiffGuiApp::browse(QLineEdit* entry) {
    const QString file =
        prompts().open_file(root_, QStringLiteral("Select a compiled model"),
                            {QStringLiteral("Compiled models (*.mdl)"), QStringLiteral("All files (*.*)")});
    // An empty answer leaves the entry as it was.
    if (!file.isEmpty()) {
        // Qt writes paths with forward slashes; on Windows this turns them into backslashes.
        entry->setText(QDir::toNativeSeparators(file));
    }
}

void DiffGuiApp::reveal(QLineEdit* entry) {
    const QString path = entry->text().trimmed();
    if (path.isEmpty()) {
        show_error(root_, QStringLiteral("No path is set."));
        return;
    }
    reveal_in_file_manager(root_, to_path(path));
}

// Unlike reveal(), this passes over an empty entry without a message. It does not check that the
// path exists.
void DiffGuiApp::copy_path(QLineEdit* entry) {
    const QString path = entry->text().trimmed();
    if (!path.isEmpty()) {
        copy_path_to_clipboard(to_path(path));
    }
}

// Only the entries change. Results on screen stay those of the last run until a new comparison
// starts.
void DiffGuiApp::swap_paths() {
    const QString old_text = old_row_.entry->text();
    old_row_.entry->setText(new_row_.entry->text());
    new_row_.entry->setText(old_text);
}

// Looks only at whether the drag carries paths. Sorting models from refused files waits for
// dropEvent().
void DiffGuiApp::dragEnterEvent(QDragEnterEvent* event) {
    if (!dropped_paths(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void DiffGuiApp::dropEvent(QDropEvent* event) {
    const CompareDrop drop = compare_drop(dropped_paths(event->mimeData()));
    if (drop.models.isEmpty() && drop.refused.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    if (!drop.refused.isEmpty()) {
        // Told once the drop has ended: a modal box inside the drop would
        // hold the file manager that the drag came from.
        const QString text = QStringLiteral("Only compiled models (.mdl) can be compared. Not taken:\n") +
                             drop.refused.join(QLatin1Char('\n'));
        // The text is captured by value because the local is gone when the call runs. With the tab
        // as context object, Qt drops the call if the tab is destroyed first.
        QTimer::singleShot(0, this, [this, text] { show_information(root_, text); });
    }
    // Models are taken even when other files of the same drop were refused. The height is in the
    // tab's coordinates, as fill_dropped_models() expects.
    fill_dropped_models(drop.models, event->position().toPoint().y());
}

void DiffGuiApp::fill_dropped_models(const QStringList& files, int y) {
    if (files.isEmpty()) {
        return;
    }
    // The first two files become old and new in the order given; further ones are left out.
    if (files.size() >= 2) {
        old_row_.entry->setText(files[0]);
        new_row_.entry->setText(files[1]);
    } else {
        // One file fills the entry whose row is under the pointer; dropped
        // anywhere else, the first empty entry (the old one when neither is).
        auto under_pointer = [this, y](const ModelPathRow& row) {
            // A row reaches from the top of its label to the bottom of its entry, both ends
            // included, so a drop on the label or the gap counts too. mapTo() brings both into the
            // tab's coordinates, the same as y.
            const int top = row.label->mapTo(this, QPoint(0, 0)).y();
            const int bottom = row.entry->mapTo(this, QPoint(0, row.entry->height())).y();
            return y >= top && y <= bottom;
        };
        // With the old entry filled and the new one empty, a drop on the old row still replaces
        // the old path, while a drop outside both rows fills the new one.
        QLineEdit* target = old_row_.entry;
        if (under_pointer(new_row_)) {
            target = new_row_.entry;
        } else if (!under_pointer(old_row_) && !old_row_.entry->text().trimmed().isEmpty() &&
                   new_row_.entry->text().trimmed().isEmpty()) {
            target = new_row_.entry;
        }
        target->setText(files[0]);
    }
}

void DiffGuiApp::set_busy(bool busy) { set_primary_button_busy(compare_button_, COMPARE_ACCENT, busy); }

// Works on trimmed copies, so blanks around a pasted path do not matter and the entries keep what
// was typed. The checks come before the guard, so a wrong path does not occupy it.
void DiffGuiApp::request_compare() {
    const QString old_path = old_row_.entry->text().trimmed();
    const QString new_path = new_row_.entry->text().trimmed();
    if (old_path.isEmpty() || new_path.isEmpty()) {
        show_error(root_, QStringLiteral("Choose both an Old Model and a New Model first."));
        return;
    }
    // Comes before the file checks, which would refuse a folder. True means that the request has
    // been dealt with.
    if (request_folder_compare(old_path, new_path)) {
        return;
    }
    if (!is_file(old_path)) {
        show_error(root_, QStringLiteral("Old Model path does not exist:\n") + old_path);
        return;
    }
    if (!is_file(new_path)) {
        show_error(root_, QStringLiteral("New Model path does not exist:\n") + new_path);
        return;
    }
    // From here on the guard is held until on_done() or on_error() gives it back. An early return
    // added below this point would have to release it first.
    if (!guard_.try_start()) {
        return;
    }
    show_folder_mode(false);
    back_to_folder_->hide();
    save_paths(old_path, new_path);
    start_compare(old_path, new_path);
}

void DiffGuiApp::save_paths(const QString& old_path, const QString& new_path) {
    Settings compare_settings = Settings::object();
    // The constructor reads the same two keys, so a renamed key has to change in both places.
    compare_settings["diff_old_path"] = old_path.toStdString();
    compare_settings["diff_new_path"] = new_path.toStdString();
    save_config(compare_settings);
}

// Expects the guard to be held already, as request_compare() sees to.
void DiffGuiApp::start_compare(const QString& old_path, const QString& new_path) {
    // Has to come first: it hides the status row and resets the progress bar, which the lines
    // below then set up.
    clear_results();
    status_label_->setText(qt_text(pres::STATUS_COMPARING));
    status_row_->show();
    progress_->setRange(0, 0);  // indeterminate: Qt animates it on its own
    progress_->show();

    // Detached: a worker never keeps the process alive; the queue outlives the tab.
    std::thread([old_file = to_path(old_path), new_file = to_path(new_path), queue = queue_] {
        run_compare_job(old_file, new_file, [&queue](CompareMessage message) { queue->post(std::move(message)); });
    }).detach();
}

// Called by the timer on the GUI thread, so handle() may change widgets directly.
void DiffGuiApp::poll_queue() {
    for (const CompareMessage& message : queue_->take_all()) {
        handle(message);
    }
}

// Either kind ends the comparison, and either handler gives the guard back, so a job has to post
// one such message and no more.
void DiffGuiApp::handle(const CompareMessage& message) {
    switch (message.kind) {
        case CompareMessageKind::done:
            on_done(message.report);
            return;
        case CompareMessageKind::error:
            on_error(QString::fromStdString(message.text));
            return;
    }
}

// The range 0 to 0 is what makes the bar animate; a normal range ends that before the next use.
void DiffGuiApp::stop_progress() {
    progress_->hide();
    progress_->setRange(0, 100);
    progress_->setValue(0);
}

void DiffGuiApp::on_done(const std::shared_ptr<const compare::DiffReport>& report) {
    // Released before the report is looked at, so that even a message without one leaves the tab
    // ready for another run.
    guard_.finish();
    stop_progress();
    status_row_->hide();
    if (!report) {
        return;
    }
    // The tab holds a share of the report, so the report outlives the message that brought it.
    report_ = report;
    has_run_ = true;
    const QString old_name = native_path_text(report_->old_path.filename());
    const QString new_name = native_path_text(report_->new_path.filename());
    old_name_->setText(old_name);
    old_name_->setToolTip(native_path_text(report_->old_path));
    new_name_->setText(new_name);
    new_name_->setToolTip(native_path_text(report_->new_path));
    old_version_->setText(version_text(report_->old_version));
    new_version_->setText(version_text(report_->new_version));
    details_all_->setEnabled(true);
    export_->setEnabled(true);
    const pres::DiffRollup rollup = pres::compute_diff_rollup(*report_);
    // A model that could not be read heads the result: its sections are
    // merely not comparable, which must not read as "no differences".
    const std::string unread = pres::format_unread_models_headline(*report_);
    summary_->setText(qt_text(unread.empty() ? pres::format_rollup_summary(rollup) : unread));
    const auto [bones, flexes] = pres::format_bone_flex_counts(rollup);
    bones_count_->setText(qt_text(bones));
    flex_count_->setText(qt_text(flexes));
    // Keeps the rows of all sections, so the two section boxes can filter them again without a new
    // comparison.
    section_rows_ = pres::build_section_summaries(*report_);
    refresh_sections();
    // No section of the new report is chosen yet. With has_run_ set, the refresh below then shows
    // the text that asks for one.
    forget_section();
    set_full_list(false);
    lay_out_details();
    refresh_change_view();
}

// The message comes last, when the guard is free and the status is set, so the tab is already in
// its final state. The old results are gone by then, since start_compare() cleared them.
void DiffGuiApp::on_error(const QString& text) {
    guard_.finish();
    stop_progress();
    status_label_->setText(qt_text(pres::STATUS_ERROR));
    status_row_->show();
    show_error(root_, text);
}

// These fields describe one section and have to go together: rows left behind would be shown or
// counted under the wrong section. Filters and sort order are kept. Nothing is redrawn here, so
// the callers lay out and refresh afterwards.
void DiffGuiApp::forget_section() {
    current_section_.reset();
    current_comparable_ = false;
    full_list_supported_ = false;
    current_overlap_ = nullptr;
    change_rows_.clear();
    overlap_rows_.clear();
}

void DiffGuiApp::set_full_list(bool on) {
    // The switch's handler lays out and refreshes when the flag changes.
    full_list_switch_->setChecked(on);
    // Covers the case in which the switch already had this state: setChecked() then sends no
    // signal and the handler does not run.
    full_list_ = on;
}

// Brings back the state before the first comparison; with has_run_ false the empty tab shows its
// start text again. The path entries, filters and sort order stay. It runs for the clear button
// and at the start of each single comparison.
void DiffGuiApp::clear_results() {
    report_.reset();
    has_run_ = false;
    section_rows_.clear();
    forget_section();
    {
        // The switch's handler would lay out and refresh in the middle of the clearing. With the
        // signal blocked, full_list_ has to be reset by hand below, and one refresh follows once
        // the labels are empty.
        const QSignalBlocker quiet(full_list_switch_);
        full_list_switch_->setChecked(false);
    }
    full_list_ = false;
    sections_model_->set_rows({});
    for (QLabel* label : {summary_, bones_count_, flex_count_, old_name_, new_name_, old_version_, new_version_}) {
        label->setText(QString());
    }
    set_line_text(reason_, QString());
    old_name_->setToolTip(QString());
    new_name_->setToolTip(QString());
    details_all_->setEnabled(false);
    export_->setEnabled(false);
    lay_out_details();
    refresh_change_view();
    status_row_->hide();
    stop_progress();
}

// Leaves the right column alone: when the section on show is filtered out of the list, its details
// stay on screen.
void DiffGuiApp::refresh_sections() {
    sections_model_->set_rows(
        pres::filter_sections(section_rows_, show_comparable_->isChecked(), show_not_comparable_->isChecked()));
}

// Searches only the rows now in the table, so a section hidden by the boxes gives false and the
// selection stays as it is. A new selection fills the right column through on_section_selected().
bool DiffGuiApp::select_section(compare::SectionKey key) {
    const std::vector<pres::SectionSummaryRow>& rows = sections_model_->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].key == key) {
            section_table_->selectRow(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void DiffGuiApp::on_section_selected() {
    const std::vector<int> selected = selected_rows(section_table_);
    // A lost selection is ignored too, which keeps the details of the last section in view.
    if (selected.size() != 1 || !report_) {
        return;
    }
    // Table rows match the filtered rows of the model and not section_rows_: with the first
    // section filtered out, table row 0 is section_rows_[1].
    const auto index = static_cast<std::size_t>(selected.front());
    if (index >= sections_model_->rows().size()) {
        return;
    }
    show_section(sections_model_->rows()[index]);
}

// Needs report_ to be set, since it is used here without a check. The rows of both views are built
// whichever is shown, so switching between them or changing a filter does not go back to the
// report.
void DiffGuiApp::show_section(const pres::SectionSummaryRow& row) {
    current_section_ = row.key;
    current_comparable_ = row.comparable();
    full_list_supported_ = pres::section_supports_overlap_lens(row.key);
    current_overlap_ = full_list_supported_ ? pres::overlap_for_section(*report_, row.key) : nullptr;
    const compare::SectionDiff* section = report_->section(row.key);
    // A section that is not comparable, or that the report does not have, gets no rows;
    // refresh_change_view() tells this apart from "no differences" by current_comparable_.
    change_rows_ = current_comparable_ && section != nullptr ? pres::build_change_rows(*section)
                                                             : std::vector<pres::DiffChangeRow>{};
    overlap_rows_ = current_overlap_ != nullptr && current_overlap_->comparable()
                        ? pres::build_overlap_rows(*current_overlap_)
                        : std::vector<pres::OverlapRow>{};
    // Has to come after the new rows are stored, because turning the switch off refreshes the view
    // at once through its handler.
    if (!full_list_supported_ && full_list_) {
        set_full_list(false);
    }
    overlap_model_->set_identity_heading(qt_text(pres::identity_column_label(row.key)));
    const QString search_label = qt_text(pres::overlap_search_label(row.key));
    overlap_search_label_->setText(search_label);
    overlap_search_->setAccessibleName(search_label);
    // Otherwise the switch is hidden by lay_out_details(), so its old text can stay.
    if (full_list_supported_) {
        const QString mode = qt_text(pres::full_list_mode_label(row.key));
        full_list_switch_->setText(mode);
        full_list_switch_->setAccessibleName(mode);
    }
    // Up to two lines: why the section cannot be compared, and a note, which a comparable section
    // may have as well.
    QStringList reason;
    if (!current_comparable_) {
        reason << qt_text(pres::format_not_comparable_reason(row.reason));
    }
    if (!row.note.empty()) {
        reason << qt_text(row.note);
    }
    set_line_text(reason_, reason.join(QLatin1Char('\n')));
    lay_out_details();
    refresh_view();
}

// full_list_ is what the switch asks for and full_list_supported_ what the section allows; the
// full list needs both.
bool DiffGuiApp::showing_full_list() const { return full_list_ && full_list_supported_; }

// Handles only the switch, the filter rows and the counts. The tables and the empty text belong to
// the refresh methods, so one of them has to run afterwards.
void DiffGuiApp::lay_out_details() {
    full_list_switch_->setVisible(full_list_supported_);
    const bool full = showing_full_list();
    overlap_filter_row_->setVisible(full);
    overlap_counts_->setVisible(full);
    change_filter_row_->setVisible(!full);
}

void DiffGuiApp::refresh_view() {
    if (showing_full_list()) {
        refresh_full_list_view();
    } else {
        refresh_change_view();
    }
}

void DiffGuiApp::refresh_change_view() {
    if (showing_full_list()) {
        return;  // a filter of the hidden view changed: it shows when its view does
    }
    full_list_table_->hide();
    // Filtered by kind but with an empty search, and used only to choose the columns. That way the
    // columns do not shift while the user types.
    const std::vector<pres::DiffChangeRow> shape = pres::filter_change_rows(
        change_rows_, {}, change_filters_.show_added, change_filters_.show_removed, change_filters_.show_changed);
    std::vector<pres::TableColumn<pres::ChangeColumn>> columns = pres::change_table_columns(current_section_, &shape);
    // Stays empty when there is a table to show. That includes a section that is not comparable,
    // with an empty table under its reason, and a section whose rows are all filtered out.
    QString empty_text;
    if (!current_section_) {
        empty_text = qt_text(has_run_ ? pres::NO_SECTION_SELECTED_TEXT : pres::EMPTY_BEFORE_COMPARE);
    } else if (current_comparable_ && change_rows_.empty()) {
        empty_text = EMPTY_NO_DIFFERENCES;
    }
    if (!empty_text.isEmpty()) {
        changes_model_->set_content(std::move(columns), {});
        change_table_->hide();
        empty_label_->setText(empty_text);
        empty_label_->show();
        set_line_text(footer_, QString());
        // The table is hidden by now, so this turns both row buttons off.
        update_row_actions();
        return;
    }
    empty_label_->hide();
    change_table_->show();
    std::vector<pres::DiffChangeRow> rows =
        pres::filter_change_rows(change_rows_, change_filters_.search.toStdString(), change_filters_.show_added,
                                 change_filters_.show_removed, change_filters_.show_changed);
    // Without a chosen column the rows keep the order that filtering gave them.
    if (change_sort_.column) {
        rows = pres::sort_change_rows(rows, *change_sort_.column, change_sort_.reverse);
    }
    // Taken before the rows are moved into the model, since a moved vector no longer has a
    // dependable size.
    const std::size_t shown = rows.size();
    changes_model_->set_content(std::move(columns), std::move(rows));
    // The local columns have been moved away, so from here on they are read back from the model.
    layout_columns(change_table_, changes_model_->columns());
    show_sort(change_table_, changes_model_->columns(), change_sort_);
    // With 7 of 12 rows passing the filters this reads "7 shown / 12 total for this section". The
    // total counts the rows before any filter.
    set_line_text(footer_, QStringLiteral("%1 shown / %2 total for this section").arg(shown).arg(change_rows_.size()));
    update_row_actions();
}

void DiffGuiApp::refresh_full_list_view() {
    if (!showing_full_list()) {
        return;
    }
    change_table_->hide();
    empty_label_->hide();
    // Emptied ahead of the early returns below, so records of an earlier section cannot linger in
    // the table.
    overlap_model_->set_rows({});
    if (current_overlap_ == nullptr) {
        update_row_actions();
        return;
    }
    // The full list has its own comparable state and its own reason, separate from those of the
    // section row.
    if (!current_overlap_->comparable()) {
        full_list_table_->hide();
        empty_label_->setText(qt_text(pres::format_not_comparable_reason(current_overlap_->reason)));
        empty_label_->show();
        set_line_text(footer_, QString());
        set_line_text(overlap_counts_, QString());
        update_row_actions();
        return;
    }
    full_list_table_->show();
    set_line_text(overlap_counts_, qt_text(pres::format_overlap_counts(*current_overlap_)));
    std::vector<pres::OverlapRow> rows =
        pres::filter_overlap_rows(overlap_rows_, overlap_filters_.search.toStdString(), overlap_filters_.show_both,
                                  overlap_filters_.show_old_only, overlap_filters_.show_new_only);
    // This list is sorted either way; without a chosen column the short form applies its default
    // order.
    rows = overlap_sort_.column ? pres::sort_overlap_rows(rows, overlap_sort_.column, overlap_sort_.reverse)
                                : pres::sort_overlap_rows(rows);
    const std::size_t shown = rows.size();
    overlap_model_->set_rows(std::move(rows));
    // The header column that gets the sort mark: -1 without a chosen column, 0 for literal and 1
    // for any other key.
    const int sorted = !overlap_sort_.column ? -1 : *overlap_sort_.column == pres::OverlapColumn::literal ? 0 : 1;
    show_sort_indicator(full_list_table_, sorted, overlap_sort_.reverse);
    set_line_text(footer_, QStringLiteral("%1 shown / %2 total %3")
                               .arg(shown)
                               .arg(overlap_rows_.size())
                               .arg(qt_text(pres::overlap_footer_noun(current_section_))));
    update_row_actions();
}

// Goes by the view mode and not by visibility: the table returned may be hidden while the empty
// text stands in its place.
QTableView* DiffGuiApp::shown_table() const { return showing_full_list() ? full_list_table_ : change_table_; }

void DiffGuiApp::update_row_actions() {
    const QTableView* table = shown_table();
    // isVisibleTo() asks whether the table would show if the tab did. isVisible() would be false
    // while the tab itself is off screen and would wrongly turn the buttons off.
    const bool one = table->isVisibleTo(this) && selected_rows(table).size() == 1;
    details_->setEnabled(one);
    copy_name_->setEnabled(one);
}

// Copies however many rows are selected. The indexes refer to the model's rows, which are already
// filtered and sorted as on screen, and not to the stored change_rows_ or overlap_rows_.
void DiffGuiApp::copy_names() {
    const std::vector<int> selected = selected_rows(shown_table());
    if (selected.empty()) {
        return;
    }
    std::string text;
    if (showing_full_list()) {
        std::vector<pres::OverlapRow> rows;
        for (const int index : selected) {
            rows.push_back(overlap_model_->rows()[static_cast<std::size_t>(index)]);
        }
        text = pres::overlap_rows_to_clipboard_literals(rows);
    } else {
        std::vector<pres::DiffChangeRow> rows;
        for (const int index : selected) {
            rows.push_back(changes_model_->rows()[static_cast<std::size_t>(index)]);
        }
        text = pres::change_rows_to_clipboard_names(rows);
    }
    QClipboard* clipboard = QApplication::clipboard();
    // Reached only with something selected, so a call without a selection leaves the clipboard as
    // it was.
    clipboard->clear();
    clipboard->setText(qt_text(text));
}

}  // namespace korvel::app
