/*
 * Asks the user to pick one of several options and returns the key of the pick. The constructor
 * builds one radio button per option and stores it alongside the option's key; run_choice_dialog()
 * waits for the answer, and chosen_key() maps the checked button back to its key. Cancel and
 * Export only end the dialog as rejected or accepted.
 */
#include "app/choice_dialog.h"

#include "app/dialog_placement.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korvel::app {

ChoiceDialog::ChoiceDialog(QWidget* parent, const ChoiceDialogContent& content) : QDialog(parent) {
    setWindowTitle(content.title);
    auto* layout = new QVBoxLayout(this);  // Qt's parent chain owns every widget below
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // not resizable

    auto* question = new QLabel(content.question, this);
    QFont bold = question->font();
    bold.setPointSize(10);
    bold.setBold(true);
    question->setFont(bold);
    layout->addWidget(question);
    layout->addSpacing(10);

    // The group is exclusive by default: checking one button unchecks the others.
    auto* group = new QButtonGroup(this);
    for (const ChoiceOption& option : content.options) {
        auto* radio = new QRadioButton(option.label, this);
        radio->setAccessibleName(option.label);
        // When no option has the initial key, nothing is checked and chosen_key() returns an empty
        // string until the user picks.
        radio->setChecked(option.key == content.initial_key);
        group->addButton(radio);
        layout->addWidget(radio);
        if (!option.description.isEmpty()) {
            auto* description = new QLabel(option.description, this);
            description->setStyleSheet(QStringLiteral("color: #555555;"));
            description->setContentsMargins(20, 0, 0, 0);
            radio->setAccessibleDescription(option.description);
            layout->addWidget(description);
        }
        layout->addSpacing(8);
        // Both lists grow together, so keys_[i] belongs to radios_[i]; chosen_key() relies on
        // that.
        keys_.push_back(option.key);
        radios_.push_back(radio);
    }

    layout->addSpacing(content.buttons_spacing_above);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* accept_button = new QPushButton(QStringLiteral("Export"), this);
    cancel->setAccessibleName(cancel->text());
    accept_button->setAccessibleName(accept_button->text());
    accept_button->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(accept_button);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(accept_button, &QPushButton::clicked, this, &QDialog::accept);
}

std::string ChoiceDialog::chosen_key() const {
    for (std::size_t i = 0; i < radios_.size(); ++i) {
        if (radios_[i]->isChecked()) {
            return keys_[i];
        }
    }
    return {};
}

std::optional<std::string> run_choice_dialog(QWidget* parent, const ChoiceDialogContent& content) {
    ChoiceDialog dialog(parent, content);
    center_over_parent(&dialog, parent != nullptr ? parent->window() : nullptr);
    dialog.setModal(true);
    // exec() blocks until the dialog ends. Escape and the window's close button reject it just as
    // Cancel does, so they give nullopt too.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.chosen_key();
}

}  // namespace korvel::app
