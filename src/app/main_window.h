#pragma once
// The one window of the application with its two tabs.

#include <QMainWindow>

class QTabWidget;

namespace korvel::app {

inline constexpr int WINDOW_WIDTH = 1080;
inline constexpr int WINDOW_HEIGHT = 760;
inline constexpr int WINDOW_MIN_WIDTH = 860;
inline constexpr int WINDOW_MIN_HEIGHT = 560;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    [[nodiscard]] QTabWidget* tabs() const { return tabs_; }

private:
    QTabWidget* tabs_ = nullptr;
};

}  // namespace korvel::app
