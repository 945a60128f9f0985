#pragma once
// Checks on the window as a person or a screen reader meets it: labels
// named by what they show, and layouts that hold at a given size.

#include <QStringList>

class QWidget;

namespace korvel::app::testing_support {

// The visible labels under `root` that show a text but whose accessible
// name, as a screen reader gets it, is not that text: each as "name|text".
[[nodiscard]] QStringList labels_not_named_by_their_text(const QWidget& root);

// What is wrong with the layout under `root` at its current size: two
// visible siblings that overlap, a widget that sticks out of its parent, a
// label or button too small for its text (a label that ends its text in "…"
// must hold the whole text in its tool tip). Empty when all is well.
[[nodiscard]] QStringList layout_faults(const QWidget& root);
// The same once the layout has settled after a resize or a change of view:
// it runs the event loop until no fault is left, for two seconds at most (a
// loaded machine may take several passes), and gives what is left then.
[[nodiscard]] QStringList settled_layout_faults(const QWidget& root);

// Whether text is measured here as it is drawn: not on Windows' offscreen
// platform, whose font engine gives the layouts other sizes than the ones
// it then measures texts with, so that every label looks cut.
[[nodiscard]] bool text_measures_hold();

}  // namespace korvel::app::testing_support
