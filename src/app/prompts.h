#pragma once
// Everything that asks the user something or tells them something in a
// modal box: message boxes, file choosers and the export choice dialogs. The
// window calls these through one replaceable table, so a program that drives
// the window (its tests) can answer them without a person.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace korvel::app {

inline constexpr const char* APP_NAME = "Korvel";

enum class MessageKind { information, error };

// One radio choice of a choice dialog.
struct ChoiceOption {
    std::string key;
    QString label;
    QString description;  // empty: none shown
};

// A modal dialog that asks for one of several choices ("Export", "Cancel").
struct ChoiceDialogContent {
    QString title;
    QString question;
    std::vector<ChoiceOption> options;
    std::string initial_key;
    int buttons_spacing_above = 6;
};

struct Prompts {
    std::function<void(QWidget* parent, MessageKind kind, const QString& title, const QString& text)> message;
    // Each chooser returns an empty text when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QStringList& filters)> open_file;
    std::function<QString(QWidget* parent, const QString& title)> choose_folder;
    std::function<QString(QWidget* parent, const QString& title, const QStringList& filters,
                          const QString& default_suffix)>
        save_file;
    std::function<std::optional<std::string>(QWidget* parent, const ChoiceDialogContent& content)> choose;
};

// The process-wide table; starts with the real dialogs.
[[nodiscard]] Prompts& prompts();
[[nodiscard]] Prompts real_prompts();

// The path a save dialog gave back, with the extension the person typed kept:
// a dialog that appends its selected type's extension to a name already
// ending in another offered one ("x.tsv" with TXT selected gives
// "x.tsv.txt") has it taken off again, since the form follows the name the
// person gave. `offered` holds the dialog's extensions without their dots.
[[nodiscard]] QString typed_extension_kept(const QString& chosen, const QStringList& offered);

// The extensions ("txt", "json") that file-type filters such as
// "JSON (*.json)" offer, in order.
[[nodiscard]] QStringList filter_extensions(const QStringList& filters);

void show_error(QWidget* parent, const QString& text);
void show_information(QWidget* parent, const QString& text, const QString& title = QString::fromLatin1(APP_NAME));

}  // namespace korvel::app
