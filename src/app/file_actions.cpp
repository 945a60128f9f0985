#include "app/file_actions.h"

#include "app/prompts.h"
#include "app/qt_text.h"
#include "common/platform.h"
#include "presentation/scan_rows.h"

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#ifdef KORVEL_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace korvel::app {

namespace {

// The desktop's file manager, asked over D-Bus to select the file.
bool show_item_over_dbus(const std::filesystem::path& path) {
#ifdef KORVEL_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path.string())).toString()} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
#else
    (void)path;
    return false;
#endif
}

}  // namespace

void reveal_in_file_manager(QWidget* parent, const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        show_error(parent, QStringLiteral("This file no longer exists:\n") + native_path_text(path));
        return;
    }
    if (common::current_platform() == common::Platform::linux && show_item_over_dbus(path)) {
        return;
    }
    const std::vector<std::string> command = presentation::show_in_folder_command(path);
    QStringList arguments;
    for (std::size_t i = 1; i < command.size(); ++i) {
        arguments << QString::fromStdString(command[i]);
    }
    QProcess process;
    process.setProgram(QString::fromStdString(command.front()));
    process.setArguments(arguments);
    if (!process.startDetached()) {
        show_error(parent, QStringLiteral("Could not open File Explorer:\n") + process.errorString());
    }
}

void copy_path_to_clipboard(const std::filesystem::path& path) {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(native_path_text(path));
}

}  // namespace korvel::app
