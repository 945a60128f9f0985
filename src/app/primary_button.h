#pragma once
// The coloured primary action buttons ("Scan Models", "Compare Models"): drawn
// with explicit colours rather than the theme, and recoloured as well as
// disabled while busy, so a disabled button is plain to see.

#include <QString>

#include <string_view>

class QPushButton;
class QWidget;

namespace korvel::app {

struct Accent {
    std::string_view bg;
    std::string_view active_bg;
    std::string_view disabled_bg;
    std::string_view disabled_fg;
};

inline constexpr Accent SCAN_ACCENT{"#2f6fa8", "#3a80bf", "#b7c9d8", "#7991a3"};
inline constexpr Accent COMPARE_ACCENT{"#5b4b95", "#6c5aa8", "#cac3dd", "#8d84a3"};

// The button's style sheet for one state.
[[nodiscard]] QString primary_button_style(const Accent& accent, bool busy);

[[nodiscard]] QPushButton* make_primary_button(QWidget* parent, const QString& text, const Accent& accent);
void set_primary_button_busy(QPushButton* button, const Accent& accent, bool busy);

}  // namespace korvel::app
