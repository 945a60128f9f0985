/*
 * Moves the list of extra content folders between settings, paths and an editing dialog, and shows
 * the problems found in a model. Settings hold the folders as an array of strings in search order.
 * The dialog is filled from paths, keeps its working state as list text and gives paths back
 * through roots(). It writes no settings itself: storing an accepted list is left to its caller,
 * through save_content_roots. The problems list is built by one function, which serves the
 * problems dialog and can also stand alone in another widget.
 */
#include "app/health_view.h"

#include "app/prompts.h"
#include "app/qt_text.h"
#include "app/result_dialog.h"
#include "app/widgets.h"
#include "common/path_text.h"
#include "presentation/health_rows.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel::app {

namespace fs = std::filesystem;
namespace pres = presentation;

std::vector<fs::path> content_roots_setting(const Settings& settings) {
    std::vector<fs::path> roots;
    const auto found = settings.find(CONTENT_ROOTS_SETTING);
    // A missing key or a value of another type counts as no extra folders. The end test must come
    // first, since an end iterator cannot be read.
    if (found == settings.end() || !found->is_array()) {
        return roots;
    }
    for (const auto& entry : *found) {
        // Entries that are not strings, or are empty, are skipped one by one, so ["a", 5, ""]
        // yields just the path a.
        if (entry.is_string() && !entry.get<std::string>().empty()) {
            roots.push_back(common::path_from_text(entry.get<std::string>()));
        }
    }
    return roots;
}

void save_content_roots(const std::vector<fs::path>& roots) {
    Settings list = Settings::array();
    for (const fs::path& root : roots) {
        list.push_back(common::path_text(root));
    }
    // The object passed to save_config holds this one key and nothing else.
    Settings settings = Settings::object();
    settings[CONTENT_ROOTS_SETTING] = std::move(list);
    save_config(settings);
}

QWidget* make_problems_list(QWidget* parent, const health::ModelCheck& check) {
    auto* list = new QListWidget(parent);
    list->setAccessibleName(QStringLiteral("Problems"));
    for (const std::string& line : pres::problem_lines(check)) {
        list->addItem(qt_text(line));
    }
    return list;
}

QDialog* open_problems_dialog(QWidget* root, const health::ModelCheck& check) {
    QVBoxLayout* content = nullptr;
    // Sets content to the layout above the Close button, so it can be filled from here on.
    QDialog* dialog = make_result_dialog(root, qt_text(pres::problems_dialog_title(check)), content);
    dialog->resize(820, 360);
    auto* path = new QLabel(qt_text(common::path_text(check.path)), dialog);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content->addWidget(path);
    content->addSpacing(6);
    content->addWidget(make_problems_list(dialog, check), 1);
    show_over(dialog, root);
    return dialog;
}

ContentFoldersDialog::ContentFoldersDialog(QWidget* parent, const std::vector<fs::path>& roots) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Content Folders"));
    resize(640, 320);
    auto* layout = new QVBoxLayout(this);
    auto* help = new WrappingLabel(this, QStringLiteral("Game folders and _dir.vpk files searched for materials and "
                                                        "included models after each model's own game folder, in "
                                                        "this order."));
    layout->addWidget(help);
    list_ = new QListWidget(this);
    list_->setAccessibleName(QStringLiteral("Content folders"));
    for (const fs::path& root : roots) {
        list_->addItem(qt_text(common::path_text(root)));
    }
    layout->addWidget(list_, 1);

    auto* row = new QHBoxLayout();
    QPushButton* add_folder = make_button(this, QStringLiteral("Add Folder"));
    QPushButton* add_vpk = make_button(this, QStringLiteral("Add VPK"));
    remove_ = make_button(this, QStringLiteral("Remove"));
    row->addWidget(add_folder);
    row->addWidget(add_vpk);
    row->addWidget(remove_);
    row->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    row->addWidget(buttons);
    layout->addLayout(row);

    // A cancelled chooser returns an empty text, which add_path ignores.
    connect(add_folder, &QPushButton::clicked, this,
            [this] { add_path(prompts().choose_folder(this, QStringLiteral("Select a game or content folder"))); });
    connect(add_vpk, &QPushButton::clicked, this, [this] {
        add_path(prompts().open_file(
            this, QStringLiteral("Select a VPK directory file"),
            {QStringLiteral("VPK directory files (*_dir.vpk *.vpk)"), QStringLiteral("All files (*.*)")}));
    });
    connect(remove_, &QPushButton::clicked, this, [this] {
        // takeItem hands the item over to the caller, hence the delete. With no current row it
        // returns null, and deleting that does nothing.
        delete list_->takeItem(list_->currentRow());
        update_remove();
    });
    connect(list_, &QListWidget::currentRowChanged, this, &ContentFoldersDialog::update_remove);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    update_remove();
}

void ContentFoldersDialog::add_path(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    // Converted before the search, so on Windows C:/game and C:\game count as one entry. The match
    // is case-sensitive, and a new entry goes to the end, last in the search order.
    const QString shown = QDir::toNativeSeparators(path);
    if (list_->findItems(shown, Qt::MatchExactly).isEmpty()) {
        list_->addItem(shown);
    }
    update_remove();
}

void ContentFoldersDialog::update_remove() { remove_->setEnabled(list_->currentRow() >= 0); }

// Rebuilds the paths from the text shown, top to bottom, so the result includes the edits made so
// far whether or not the dialog was accepted.
std::vector<fs::path> ContentFoldersDialog::roots() const {
    std::vector<fs::path> roots;
    for (int i = 0; i < list_->count(); ++i) {
        roots.push_back(common::path_from_text(list_->item(i)->text().toStdString()));
    }
    return roots;
}

}  // namespace korvel::app
