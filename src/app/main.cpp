#include "app/capture_instance.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "common/platform.h"

#include <QApplication>
#include <QDir>

#include <cstdlib>

int main(int argc, char** argv) {
    korvel::common::restart_with_huge_page_heap(argv);
    (void)korvel::app::config_paths();  // fixed, with its folder, before any window exists
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvel"));
    QApplication::setDesktopFileName(QStringLiteral("korvel"));
    if (korvel::common::current_platform() == korvel::common::Platform::windows) {
        // Started from a shortcut, the working folder may be the installation
        // folder: nothing depends on it, and the process does not hold it.
        QDir::setCurrent(QDir::homePath());
    }
    // Closing the window destroys it at once, and with it every dialog it
    // owns, so the event loop ends even while a details dialog is open.
    auto* window = new korvel::app::MainWindow();  // deleted by Qt when closed
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    const int status = QApplication::exec();
    // A worker may still be running: the capture instance's folder is
    // removed, then the process ends without waiting for the worker and
    // without static destructors racing it.
    korvel::app::remove_structured_capture_instance();
    std::_Exit(status);
}
