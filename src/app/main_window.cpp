/*
 * Builds the window's two tabs, hands both the same guard_, and puts an About button in the tab
 * strip's corner. Qt's parent chain owns the widgets, so the pointers kept here are for access and
 * are not deleted by hand. guard_ is a plain member and is destroyed before the base class deletes
 * the tabs, so tab destructors must not use it.
 */
#include "app/main_window.h"

#include "app/about_dialog.h"
#include "app/branding.h"
#include "app/compare_tab.h"
#include "app/prompts.h"
#include "app/scan_tab.h"
#include "app/widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>

namespace korvel::app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString::fromLatin1(APP_NAME));
    resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    setMinimumSize(WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT);
    // If no icon can be loaded, the window keeps the default one.
    if (const auto icon = load_photo(icon_path())) {
        const QIcon window_icon(QPixmap::fromImage(*icon));
        setWindowIcon(window_icon);
        QApplication::setWindowIcon(window_icon);  // the default of every window opened later
    }

    tabs_ = new QTabWidget(this);  // owned by the window through Qt's parent chain
    auto* corner = new QWidget(tabs_);
    auto* corner_layout = new QHBoxLayout(corner);
    corner_layout->setContentsMargins(0, 4, 6, 0);
    about_button_ = make_button(corner, QStringLiteral("About"));
    corner_layout->addWidget(about_button_, 0, Qt::AlignTop | Qt::AlignRight);
    tabs_->setCornerWidget(corner, Qt::TopRightCorner);
    connect(about_button_, &QPushButton::clicked, this, [this] { show_about_dialog(this); });

    scan_tab_ = new ScanGuiApp(tabs_, this, guard_);
    compare_tab_ = new DiffGuiApp(tabs_, this, guard_);
    // The first tab added becomes the current one, so the window opens on scanning.
    tabs_->addTab(scan_tab_, QStringLiteral("Scan Models"));
    tabs_->addTab(compare_tab_, QStringLiteral("Compare Models"));
    // Where a person starts: typing or pasting the model or folder to scan.
    scan_tab_->target_entry()->setFocus();
    setCentralWidget(tabs_);
}

}  // namespace korvel::app
