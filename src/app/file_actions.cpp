#include "app/file_actions.h"

#include "app/prompts.h"
#include "app/qt_text.h"
#include "common/path_text.h"
#include "common/platform.h"
#include "presentation/scan_rows.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QProcess>
#include <QUrl>
#include <QWidget>

#ifdef KORVEL_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#endif

#include <utility>

namespace korvel::app {

namespace {

bool real_show_items(QObject* context, const QString& url, std::function<void(bool shown)> replied) {
#ifdef KORVEL_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{url} << QString();
    // The watcher belongs to the context, so a reply that comes after the
    // window has gone reaches nobody.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [replied = std::move(replied)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         replied(!finished->isError());
                     });
    return true;
#else
    (void)context;
    (void)url;
    (void)replied;
    return false;
#endif
}

std::optional<QString> real_start_detached(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    // Not the program's working folder: a file manager started there would
    // keep that folder busy (on Windows, the installation folder, which the
    // uninstaller then cannot remove).
    process.setWorkingDirectory(QDir::homePath());
#ifdef _WIN32
    process.setNativeArguments(explorer_command_line(arguments));
#else
    process.setArguments(arguments);
#endif
    if (!process.startDetached()) {
        return process.errorString();
    }
    return std::nullopt;
}

// The platform's own command: Explorer with the file selected, or the
// file's folder opened on Linux.
void start_file_manager(QWidget* parent, const std::filesystem::path& path) {
    const std::vector<std::string> command = presentation::show_in_folder_command(path);
    QStringList arguments;
    for (std::size_t i = 1; i < command.size(); ++i) {
        arguments << QString::fromStdString(command[i]);
    }
    if (const std::optional<QString> error =
            file_manager_calls().start_detached(QString::fromStdString(command.front()), arguments)) {
        show_error(parent, qt_text(presentation::show_in_folder_failure_text()) + QLatin1Char('\n') + *error);
    }
}

// Set on the window while its call to the file manager waits for an answer:
// a click meanwhile is answered by that call rather than by one more, which
// a slow file manager would turn into as many error boxes at once.
constexpr const char* SHOW_PENDING_PROPERTY = "korvel_show_in_folder_pending";

}  // namespace

QString explorer_command_line(const QStringList& arguments) {
    const QString select = QStringLiteral("/select,");
    QStringList words;
    for (const QString& argument : arguments) {
        words << (argument.startsWith(select) ? select + '"' + argument.mid(select.size()) + '"' : argument);
    }
    return words.join(' ');
}

FileManagerCalls real_file_manager_calls() { return FileManagerCalls{real_show_items, real_start_detached}; }

FileManagerCalls& file_manager_calls() {
    static FileManagerCalls table = real_file_manager_calls();
    return table;
}

void reveal_in_file_manager(QWidget* parent, const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        show_error(parent, QStringLiteral("This file no longer exists:\n") + native_path_text(path));
        return;
    }
    if (common::current_platform() != common::Platform::linux) {
        start_file_manager(parent, path);
        return;
    }
    if (parent != nullptr && parent->property(SHOW_PENDING_PROPERTY).toBool()) {
        return;
    }
    const auto set_pending = [parent](bool pending) {
        if (parent != nullptr) {
            parent->setProperty(SHOW_PENDING_PROPERTY, pending);
        }
    };
    set_pending(true);
    const QString url = QUrl::fromLocalFile(QString::fromStdString(common::path_text(path))).toString();
    const bool sent = file_manager_calls().show_items(parent, url, [parent, path, set_pending](bool shown) {
        set_pending(false);
        if (!shown) {
            start_file_manager(parent, path);
        }
    });
    if (!sent) {
        set_pending(false);
        start_file_manager(parent, path);
    }
}

void copy_path_to_clipboard(const std::filesystem::path& path) {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(native_path_text(path));
}

}  // namespace korvel::app
