/*
 * Builds action buttons whose look comes from a style sheet. make_primary_button creates one in
 * its idle look, and set_primary_button_busy later switches the enabled state, colours and tooltip
 * together. Callers pass the accent to both, since the button does not remember it.
 */
#include "app/primary_button.h"

#include "app/qt_text.h"
#include "presentation/scan_rows.h"

#include <QFont>
#include <QPushButton>

namespace korvel::app {

namespace {

QString colour(std::string_view hex) { return QString::fromLatin1(hex.data(), static_cast<qsizetype>(hex.size())); }

}  // namespace

QString primary_button_style(const Accent& accent, bool busy) {
    const QString base = QStringLiteral(
        "QPushButton { background-color: %1; color: %2; border: 1px outset %1; padding: 6px 16px;"
        " font-weight: bold; font-size: 10pt; }");
    if (busy) {
        // The busy style leaves out the hover rule; with SCAN_ACCENT it gives #7991a3 text on
        // #b7c9d8.
        return base.arg(colour(accent.disabled_bg), colour(accent.disabled_fg));
    }
    // The base is filled in before the two texts are joined, so the %1 in the hover rule is a
    // separate marker and takes active_bg.
    return base.arg(colour(accent.bg), QStringLiteral("white")) +
           QStringLiteral(" QPushButton:hover, QPushButton:pressed { background-color: %1; color: white; }")
               .arg(colour(accent.active_bg));
}

QPushButton* make_primary_button(QWidget* parent, const QString& text, const Accent& accent) {
    auto* button = new QPushButton(text, parent);  // owned by its parent widget
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    button->setStyleSheet(primary_button_style(accent, false));
    return button;
}

void set_primary_button_busy(QPushButton* button, const Accent& accent, bool busy) {
    button->setEnabled(!busy);
    button->setStyleSheet(primary_button_style(accent, busy));
    // A greyed button says why; the tip goes with the wait.
    button->setToolTip(busy ? qt_text(presentation::BUSY_BUTTON_TOOLTIP) : QString());
}

}  // namespace korvel::app
