#pragma once
// Showing a model in the desktop's file manager and copying its path.

#include <filesystem>

class QWidget;

namespace korvel::app {

// Shows the file selected in the file manager, without waiting for it; an
// error box when the file is gone or no file manager could be started.
void reveal_in_file_manager(QWidget* parent, const std::filesystem::path& path);

// Replaces the clipboard's content with the path in the platform's form.
void copy_path_to_clipboard(const std::filesystem::path& path);

}  // namespace korvel::app
