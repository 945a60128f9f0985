/*
 * Builds the two panels of a scan result as plain widget trees, from top to bottom, and connects
 * none of their signals for filtering or actions. Each constructor leaves what it made in public
 * pointers. Widgets that belong to one form only stay null in the others, so whoever connects them
 * has to test those first. Saved filters are put in during construction, before a caller can
 * connect to the panel, so restoring them sets off no refresh. The column list goes into the table
 * model and is read back from it to size the table.
 */
#include "app/scan_panels.h"

#include "presentation/health_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace korvel::app {

namespace {

// A row holding a bold scope heading and the button that leaves the scope.
QPushButton* add_scope_row(QWidget* parent, QVBoxLayout* layout, const QString& header, const QString& button) {
    // The row has no parent until addLayout hands it to the panel's layout; the heading and the
    // button already belong to `parent`. The stretch between them keeps the button at the right
    // edge.
    auto* row = new QHBoxLayout();
    row->addWidget(make_bold_label(parent, header));
    row->addStretch(1);
    QPushButton* leave = make_button(parent, button);
    row->addWidget(leave);
    layout->addLayout(row);
    layout->addSpacing(4);
    return leave;
}

// Widens "Found In" to its longest text, "35,880 of 35,880 models", with
// the room a cell and the heading's sort arrow take, so no count is cut.
void fit_found_in_column(QTableView* table,
                         const std::vector<presentation::TableColumn<presentation::ControlColumn>>& columns,
                         std::int64_t models_found) {
    // A column set without this key leaves the table as it is. The loop index doubles as the
    // header section, since the table shows the columns in the order of this list.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].key != presentation::ControlColumn::occurrences) {
            continue;
        }
        // A control is found in at most all the models, so the total set against itself gives the
        // count with the most digits a row can need.
        const QString longest = qt_text(presentation::format_found_in(models_found, models_found));
        const int text = QFontMetrics(table->font()).horizontalAdvance(longest);
        const int room = characters_wide(table, 3);
        const int column = static_cast<int>(i);
        // The column's own width is the lower limit. With a width of 120, a text of 160 and room
        // of 24 the column becomes 184 pixels; with a text of 80 the sum is 104 and the column
        // keeps its 120.
        table->horizontalHeader()->resizeSection(column, std::max(columns[i].width, text + room));
    }
}

}  // namespace

ControlsPanel::ControlsPanel(QWidget* parent, const ControlsPanelForm& form, const ControlFilters& filters)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Without a scope heading `view_all_controls` stays null, which tells the caller that there is
    // no button to connect.
    if (form.scope_header) {
        view_all_controls = add_scope_row(this, layout, *form.scope_header, QStringLiteral("View All Controls"));
    }

    auto* filter_row = new QHBoxLayout();
    filter_row->setSpacing(0);
    search = new QLineEdit(filters.search, this);
    // Measured in the field's own font, so the field keeps room for about the same number of
    // characters when the font changes.
    search->setFixedWidth(characters_wide(search, 24));
    search->setClearButtonEnabled(true);
    bind_search_keys(search);
    filter_row->addWidget(make_field_label(this, qt_text(presentation::SEARCH_CONTROLS_LABEL), search));
    filter_row->addSpacing(4);
    filter_row->addWidget(search);
    filter_row->addSpacing(16);
    filter_row->addWidget(new QLabel(QStringLiteral("Type:"), this));
    filter_row->addSpacing(4);
    bones = make_check_box(this, QStringLiteral("Bones"), filters.show_bones);
    flexes = make_check_box(this, QStringLiteral("Flexes"), filters.show_flexes);
    filter_row->addWidget(bones);
    filter_row->addSpacing(6);
    filter_row->addWidget(flexes);
    filter_row->addSpacing(16);
    if (form.has_master) {
        master_filter = new QComboBox(this);
        master_filter->setEditable(false);
        for (const presentation::MasterFilterOption& option : presentation::master_filter_options()) {
            master_filter->addItem(qt_text(option.option));
        }
        // The box is not editable, so a saved text that matches no option changes nothing and the
        // first option stays chosen.
        master_filter->setCurrentText(QString::fromStdString(filters.master_filter));
        master_filter->setMinimumContentsLength(27);
        // With this policy the box takes its width from the 27 characters set above and not from
        // its longest option, so the filter row keeps its width whatever the options say.
        master_filter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        filter_row->addWidget(make_field_label(this, qt_text(presentation::MASTER_RESULT_FILTER_LABEL), master_filter));
        filter_row->addSpacing(4);
        filter_row->addWidget(master_filter);
    }
    filter_row->addStretch(1);
    layout->addLayout(filter_row);
    layout->addSpacing(4);

    // The form decides the columns: a folder result and a Master result each get their own set.
    // Sizing below reads the list back from the model, so the widths belong to the columns really
    // shown.
    model = new ControlsTableModel(presentation::control_table_columns(form.single_model, form.has_master),
                                   form.models_found, this);
    table = make_table(this, model, true);
    layout_columns(table, model->columns());
    // Comes after layout_columns, so that the widened section is the last width set for it.
    fit_found_in_column(table, model->columns(), form.models_found);
    table->setAccessibleName(form.single_model ? QStringLiteral("Controls") : QStringLiteral("Controls Found"));
    layout->addWidget(table, 1);
    empty_label = make_grey_label(this, QString());
    empty_label->setAlignment(Qt::AlignCenter);
    empty_label->hide();
    // The label and the table have the same stretch and stand in for each other: the owner hides
    // one when it shows the other, and a hidden widget takes no space in the layout.
    layout->addWidget(empty_label, 1);

    layout->addSpacing(4);
    footer = new QLabel(this);
    layout->addWidget(footer);
    if (!form.single_model) {
        layout->addSpacing(2);
        auto* provenance_row = new QHBoxLayout();
        provenance = new QLabel(this);
        view_models = make_button(this, QStringLiteral("View Models"));
        // Starts disabled because a new table has no selection; the owner enables it while exactly
        // one control is selected.
        view_models->setEnabled(false);
        provenance_row->addWidget(provenance, 1);
        provenance_row->addWidget(view_models);
        layout->addLayout(provenance_row);
    }

    layout->addSpacing(6);
    auto* actions = new QHBoxLayout();
    actions->setSpacing(6);
    details = make_button(this, QStringLiteral("Details"));
    copy_name = make_button(this, QStringLiteral("Copy Control Name"));
    export_button = make_button(this, QStringLiteral("Export"));
    clear = make_button(this, QStringLiteral("Clear Results"));
    actions->addWidget(details);
    actions->addWidget(copy_name);
    actions->addWidget(export_button);
    actions->addStretch(1);
    actions->addWidget(clear);
    layout->addLayout(actions);
}

// The flag `with_problems` decides three things together: the filter box, the last column and the
// "View Problems" button. Without it both widget pointers stay null, so one test covers them for
// the caller.
ModelsPanel::ModelsPanel(QWidget* parent, bool with_issue_column, const std::optional<QString>& scope_header,
                         const QString& search_text, bool with_problems, bool only_problems_shown)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (scope_header) {
        view_all_models = add_scope_row(this, layout, *scope_header, QStringLiteral("View All Models"));
    }

    auto* filter_row = new QHBoxLayout();
    filter_row->setSpacing(0);
    search = new QLineEdit(search_text, this);
    search->setFixedWidth(characters_wide(search, 28));
    search->setClearButtonEnabled(true);
    bind_search_keys(search);
    filter_row->addWidget(make_field_label(this, qt_text(presentation::SEARCH_MODELS_LABEL), search));
    filter_row->addSpacing(4);
    filter_row->addWidget(search);
    if (with_problems) {
        filter_row->addSpacing(20);
        only_problems = make_check_box(this, qt_text(presentation::SHOW_ONLY_PROBLEMS_LABEL), only_problems_shown);
        filter_row->addWidget(only_problems);
    }
    filter_row->addStretch(1);
    layout->addLayout(filter_row);
    layout->addSpacing(6);

    // A list of its own, since the optional columns are appended to it. The issue column comes
    // before the problems column when both are wanted.
    std::vector<presentation::TableColumn<presentation::ModelColumn>> columns = presentation::model_table_columns();
    if (with_issue_column) {
        columns.push_back(presentation::MODEL_ISSUE_COLUMN);
    }
    if (with_problems) {
        columns.push_back(presentation::MODEL_PROBLEMS_COLUMN);
    }
    model = new ModelsTableModel(std::move(columns), this);
    table = make_table(this, model, true);
    // Reads the columns from the model because the local list was moved into it two lines above
    // and must not be used any more.
    layout_columns(table, model->columns());
    table->setAccessibleName(QStringLiteral("Models Scanned"));
    layout->addWidget(table, 1);
    layout->addSpacing(4);
    footer = new QLabel(this);
    layout->addWidget(footer);

    layout->addSpacing(6);
    auto* actions = new QHBoxLayout();
    actions->setSpacing(6);
    view_controls = make_button(this, QStringLiteral("View Controls"));
    show_in_folder = make_button(this, QStringLiteral("Show in Folder"));
    copy_path = make_button(this, QStringLiteral("Copy Model Path"));
    clear = make_button(this, QStringLiteral("Clear Results"));
    // These act on one model, so they stay disabled until one row is selected. The loop also sets
    // their order from left to right.
    for (QPushButton* button : {view_controls, show_in_folder, copy_path}) {
        button->setEnabled(false);
        actions->addWidget(button);
    }
    if (with_problems) {
        view_problems = make_button(this, QStringLiteral("View Problems"));
        view_problems->setEnabled(false);
        actions->addWidget(view_problems);
    }
    actions->addStretch(1);
    actions->addWidget(clear);
    layout->addLayout(actions);
}

}  // namespace korvel::app
