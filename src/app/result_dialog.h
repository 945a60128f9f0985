#pragma once
// The frame of every result dialog of both tabs: a window kept above the main
// window, not modal, deleted when closed, closed by Escape, with "Close" at
// the bottom right (8 pixels from the sides and the bottom) under its content.

#include <QString>

class QDialog;
class QVBoxLayout;
class QWidget;

namespace korvel::app {

// The dialog; `content` receives the layout above the button row.
[[nodiscard]] QDialog* make_result_dialog(QWidget* root, const QString& title, QVBoxLayout*& content);

// Centres the dialog over `root` and shows it in front.
void show_over(QDialog* dialog, QWidget* root);

}  // namespace korvel::app
