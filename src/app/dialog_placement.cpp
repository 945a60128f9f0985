/*
 * Works out where a dialog goes from its laid-out size, its parent's global rectangle and the
 * screen size, then moves it there. The arithmetic sits in a function of plain integers that needs
 * no widgets.
 */
#include "app/dialog_placement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLayout>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

#include <algorithm>

namespace korvel::app {

namespace {

// Plain division would take -3 / 2 to -1; this gives -((3 + 1) / 2) = -2, so odd differences round
// the same way on both sides of zero.
int floor_half(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

}  // namespace

QPoint centered_dialog_position(int dialog_width, int dialog_height, int parent_x, int parent_y, int parent_width,
                                int parent_height, int screen_width, int screen_height) {
    const int x = parent_x + floor_half(parent_width - dialog_width);
    const int y = parent_y + floor_half(parent_height - dialog_height);
    // The outer max wins, so a dialog larger than the screen starts at 0. With x 1850, a screen
    // 1920 wide and a dialog of 300, x becomes 1620.
    return {std::max(0, std::min(x, screen_width - dialog_width)),
            std::max(0, std::min(y, screen_height - dialog_height))};
}

void center_over_parent(QWidget* dialog, const QWidget* parent) {
    if (dialog->layout() != nullptr) {
        dialog->layout()->activate();
    }
    const QSize size = dialog->testAttribute(Qt::WA_Resized) ? dialog->size() : dialog->sizeHint();
    QScreen* screen =
        parent != nullptr && parent->screen() != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    // With no screen, the dialog's own size makes both clamp limits 0, so it lands at (0, 0).
    const QSize screen_size = screen != nullptr ? screen->size() : QSize(size.width(), size.height());
    const QPoint parent_origin = parent != nullptr ? parent->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    const QSize parent_size = parent != nullptr ? parent->size() : screen_size;
    dialog->move(centered_dialog_position(size.width(), size.height(), parent_origin.x(), parent_origin.y(),
                                          parent_size.width(), parent_size.height(), screen_size.width(),
                                          screen_size.height()));
}

void close_on_escape(QWidget* window) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), window);  // owned by the window
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
}

}  // namespace korvel::app
