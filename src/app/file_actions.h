#pragma once
// Showing a model in the desktop's file manager and copying its path.

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace korvel::app {

// How the window reaches the desktop to show a file, through one replaceable
// table, so that a program that drives the window (its tests) can stand in
// for the file manager.
struct FileManagerCalls {
    // Asks the file manager over D-Bus to show the file at `url` selected,
    // without waiting for it. False when there is no session bus, nothing
    // then sent; otherwise `replied` runs once, later, on the UI thread, with
    // whether the file manager took the call (never once `context` is gone).
    std::function<bool(QObject* context, const QString& url, std::function<void(bool shown)> replied)> show_items;
    // Starts the program with these arguments, without a shell and without
    // waiting for it; the error's text when it could not be started.
    std::function<std::optional<QString>(const QString& program, const QStringList& arguments)> start_detached;
};

// The process-wide table; starts with the real calls.
[[nodiscard]] FileManagerCalls& file_manager_calls();
[[nodiscard]] FileManagerCalls real_file_manager_calls();

// Shows the file in the file manager, never waiting for it; an error box when
// the file is gone or no file manager could be started. On Linux the file
// manager is asked over D-Bus, and the folder is opened with xdg-open only
// when that call failed, so a file manager that is slow to start never ends
// up beside a second window.
void reveal_in_file_manager(QWidget* parent, const std::filesystem::path& path);

// The command line that starts Explorer with these arguments: Explorer parses
// its own, taking "/select," with the path after it in double quotes rather
// than the whole argument quoted as a C program's arguments are (a Windows
// path holds no double quote).
[[nodiscard]] QString explorer_command_line(const QStringList& arguments);

// Replaces the clipboard's content with the path in the platform's form.
void copy_path_to_clipboard(const std::filesystem::path& path);

}  // namespace korvel::app
