#pragma once
// The two panels of a scan result: the controls panel (filters, table,
// footer, provenance and actions) and the models panel (search, table,
// footer and actions). They only lay out widgets; the Scan Models tab fills
// them and reacts to them.

#include "app/scan_table_models.h"
#include "app/widgets.h"

#include <QWidget>

#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace korvel::app {

// The controls filters, carried from panel to panel for the window's life.
struct ControlFilters {
    QString search;
    bool show_bones = true;
    bool show_flexes = true;
    std::string master_filter{presentation::MASTER_FILTER_DEFAULT};
};

struct ControlsPanelForm {
    bool single_model = false;
    bool has_master = false;
    std::int64_t models_found = 0;
    std::optional<QString> scope_header;  // set while a model scope is set
};

class ControlsPanel : public QWidget {
    Q_OBJECT

public:
    ControlsPanel(QWidget* parent, const ControlsPanelForm& form, const ControlFilters& filters);

    ControlsTableModel* model = nullptr;
    QLineEdit* search = nullptr;
    QCheckBox* bones = nullptr;
    QCheckBox* flexes = nullptr;
    QComboBox* master_filter = nullptr;  // only with a Master
    QTableView* table = nullptr;
    QLabel* empty_label = nullptr;
    QLabel* footer = nullptr;
    QLabel* provenance = nullptr;              // folder form only
    QPushButton* view_models = nullptr;        // folder form only
    QPushButton* view_all_controls = nullptr;  // only with a model scope
    QPushButton* details = nullptr;
    QPushButton* copy_name = nullptr;
    QPushButton* export_button = nullptr;
    QPushButton* clear = nullptr;
};

class ModelsPanel : public QWidget {
    Q_OBJECT

public:
    // `with_problems`: the scan carries a health check, shown in a Problems
    // column with its filter and "View Problems".
    ModelsPanel(QWidget* parent, bool with_issue_column, const std::optional<QString>& scope_header,
                const QString& search_text, bool with_problems = false, bool only_problems = false);

    ModelsTableModel* model = nullptr;
    QLineEdit* search = nullptr;
    QTableView* table = nullptr;
    QLabel* footer = nullptr;
    QPushButton* view_all_models = nullptr;  // only with a control scope
    QCheckBox* only_problems = nullptr;      // only with problems
    QPushButton* view_controls = nullptr;
    QPushButton* view_problems = nullptr;  // only with problems
    QPushButton* show_in_folder = nullptr;
    QPushButton* copy_path = nullptr;
    QPushButton* clear = nullptr;
};

}  // namespace korvel::app
