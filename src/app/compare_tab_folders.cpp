// The Compare Models tab's folder mode: two folders in the entries run the
// folder comparison in its own panel in place of the results, and a pair
// opened from it shows in the two-model results with a way back.
#include "app/compare_tab.h"
#include "app/folder_compare_panel.h"
#include "app/prompts.h"
#include "app/qt_text.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel::app {

namespace fs = std::filesystem;

namespace {

bool is_folder(const QString& path) {
    std::error_code ec;
    return fs::is_directory(to_path(path), ec);
}

// Names the side that is a folder and the side that is not.
QString mismatch_text(bool old_is_folder, const QString& old_path, const QString& new_path) {
    const QString folder = old_is_folder ? QStringLiteral("Old Model") : QStringLiteral("New Model");
    const QString other = old_is_folder ? QStringLiteral("New Model") : QStringLiteral("Old Model");
    return folder + QStringLiteral(" is a folder but ") + other + QStringLiteral(" is not:\n") +
           (old_is_folder ? new_path : old_path) + QStringLiteral("\n\nChoose two folders or two model files.");
}

}  // namespace

void DiffGuiApp::build_folder_mode(QVBoxLayout* layout) {
    folder_panel_ = new FolderComparePanel(this, root_, guard_);
    folder_panel_->hide();
    layout->addWidget(folder_panel_, 1);
    connect(folder_panel_, &FolderComparePanel::pair_requested, this, &DiffGuiApp::open_folder_pair);
}

void DiffGuiApp::browse_folder(QLineEdit* entry) {
    const QString folder = prompts().choose_folder(root_, QStringLiteral("Select a folder of models"));
    if (!folder.isEmpty()) {
        entry->setText(QDir::toNativeSeparators(folder));
    }
}

bool DiffGuiApp::request_folder_compare(const QString& old_path, const QString& new_path) {
    const bool old_is_folder = is_folder(old_path);
    const bool new_is_folder = is_folder(new_path);
    if (!old_is_folder && !new_is_folder) {
        return false;
    }
    if (old_is_folder != new_is_folder) {
        show_error(root_, mismatch_text(old_is_folder, old_path, new_path));
        return true;
    }
    if (folder_panel_->start(to_path(old_path), to_path(new_path))) {
        save_paths(old_path, new_path);
        back_to_folder_->hide();
        show_folder_mode(true);
    }
    return true;
}

void DiffGuiApp::show_folder_mode(bool on) {
    results_group_->setVisible(!on);
    folder_panel_->setVisible(on);
}

void DiffGuiApp::open_folder_pair(const fs::path& old_model, const fs::path& new_model) {
    if (!guard_.try_start()) {
        return;
    }
    show_folder_mode(false);
    back_to_folder_->show();
    start_compare(native_path_text(old_model), native_path_text(new_model));
}

void DiffGuiApp::back_to_folder() {
    back_to_folder_->hide();
    show_folder_mode(true);
}

}  // namespace korvel::app
