#pragma once
// The About dialog: icon, name, version, what Korvel is, who makes it and
// under which licence.

#include <QDialog>

class QLabel;

namespace korvel::app {

inline constexpr const char* ABOUT_BODY_TEXT = "A diagnostic tool for compiled Source Filmmaker models.";
inline constexpr const char* MAKER_LINE = "Made by the Korvel developers.";
inline constexpr const char* MAKER_URL = "https://steamcommunity.com/app/1840/workshop/";
inline constexpr const char* LICENCE_LINE = "Free software under the MIT License.";
inline constexpr const char* LICENCE_URL = "https://opensource.org/license/mit";

// A label showing an address that opens in the default browser when clicked
// (a failure to open it is ignored).
[[nodiscard]] QLabel* make_link_label(QWidget* parent, const QString& url);

// Opens the dialog over `root` (modal, focused) and returns at once.
QDialog* show_about_dialog(QWidget* root);

}  // namespace korvel::app
