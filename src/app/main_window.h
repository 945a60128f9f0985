#pragma once
// The one window of the application: the two tabs, the About button over the
// tab strip's right end, and the guard that lets one heavy operation run at
// a time.

#include "app/operation_guard.h"

#include <QMainWindow>

class QPushButton;
class QTabWidget;

namespace korvel::app {

inline constexpr int WINDOW_WIDTH = 1080;
inline constexpr int WINDOW_HEIGHT = 760;
inline constexpr int WINDOW_MIN_WIDTH = 860;
inline constexpr int WINDOW_MIN_HEIGHT = 560;

class ScanGuiApp;
class DiffGuiApp;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);

    [[nodiscard]] QTabWidget* tabs() const { return tabs_; }
    [[nodiscard]] QPushButton* about_button() const { return about_button_; }
    [[nodiscard]] ScanGuiApp* scan_tab() const { return scan_tab_; }
    [[nodiscard]] DiffGuiApp* compare_tab() const { return compare_tab_; }
    [[nodiscard]] SharedOperationGuard& guard() { return guard_; }

private:
    SharedOperationGuard guard_;
    QTabWidget* tabs_ = nullptr;
    QPushButton* about_button_ = nullptr;
    ScanGuiApp* scan_tab_ = nullptr;
    DiffGuiApp* compare_tab_ = nullptr;
};

}  // namespace korvel::app
