#include "app/main_window.h"

#include <QTabWidget>
#include <QWidget>

namespace korvel::app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Korvel"));
    resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    setMinimumSize(WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT);
    tabs_ = new QTabWidget(this);  // owned by the window through Qt's parent chain
    tabs_->addTab(new QWidget(tabs_), QStringLiteral("Scan Models"));
    tabs_->addTab(new QWidget(tabs_), QStringLiteral("Compare Models"));
    setCentralWidget(tabs_);
}

}  // namespace korvel::app
