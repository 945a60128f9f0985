#pragma once
// Where dialogs open: centred over the main window, never merely over the
// screen, with the title bar kept on the screen. Escape closes them.

#include <QPoint>

class QWidget;

namespace korvel::app {

// Top-left corner of a dialog centred over its parent, clamped to the screen
// (halves round toward negative infinity).
[[nodiscard]] QPoint centered_dialog_position(int dialog_width, int dialog_height, int parent_x, int parent_y,
                                              int parent_width, int parent_height, int screen_width, int screen_height);

// Lays the dialog out and moves it over `parent`; only its position changes.
void center_over_parent(QWidget* dialog, const QWidget* parent);

// Escape closes (and so destroys, for dialogs that delete on close) `window`.
void close_on_escape(QWidget* window);

}  // namespace korvel::app
