#pragma once
// The modal "which one?" dialog of the exports: a bold question, one radio
// button per choice (with an optional grey description under it), and
// "Cancel" and "Export" at the bottom right.

#include "app/prompts.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QRadioButton;

namespace korvel::app {

class ChoiceDialog : public QDialog {
    Q_OBJECT

public:
    ChoiceDialog(QWidget* parent, const ChoiceDialogContent& content);
    // The key of the checked choice.
    [[nodiscard]] std::string chosen_key() const;
    [[nodiscard]] const std::vector<QRadioButton*>& radio_buttons() const { return radios_; }

private:
    std::vector<std::string> keys_;
    std::vector<QRadioButton*> radios_;
};

// Shows the dialog centred over the main window and waits; nothing when cancelled.
[[nodiscard]] std::optional<std::string> run_choice_dialog(QWidget* parent, const ChoiceDialogContent& content);

}  // namespace korvel::app
