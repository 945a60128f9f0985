#pragma once
// The health check in the Scan Models tab: the problems of one model (as a
// dialog, or as a list under a single model's summary), the extra content
// folders the check searches, and where they are kept in the settings.

#include "app/settings.h"
#include "health/problems.h"

#include <QDialog>

#include <filesystem>
#include <vector>

class QListWidget;
class QPushButton;
class QWidget;

namespace korvel::app {

// The settings key of the extra content folders and _dir.vpk files.
inline constexpr const char* CONTENT_ROOTS_SETTING = "content_paths";

[[nodiscard]] std::vector<std::filesystem::path> content_roots_setting(const Settings& settings);
void save_content_roots(const std::vector<std::filesystem::path>& roots);

// A result dialog listing the model's problems.
QDialog* open_problems_dialog(QWidget* root, const health::ModelCheck& check);

// The model's problems as a list of lines, for a single model's result.
[[nodiscard]] QWidget* make_problems_list(QWidget* parent, const health::ModelCheck& check);

// "Content folders…": the extra folders and _dir.vpk files the check
// searches after each model's own, edited in a list.
class ContentFoldersDialog : public QDialog {
    Q_OBJECT

public:
    ContentFoldersDialog(QWidget* parent, const std::vector<std::filesystem::path>& roots);

    [[nodiscard]] std::vector<std::filesystem::path> roots() const;
    [[nodiscard]] QListWidget* list() const { return list_; }

private:
    void add_path(const QString& path);
    void update_remove();

    QListWidget* list_ = nullptr;
    QPushButton* remove_ = nullptr;
};

}  // namespace korvel::app
