#include "app/prompts.h"

#include "app/choice_dialog.h"

#include <QFileDialog>
#include <QMessageBox>

namespace korvel::app {

namespace {

void real_message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) {
    if (kind == MessageKind::error) {
        QMessageBox::critical(parent, title, text);
    } else {
        QMessageBox::information(parent, title, text);
    }
}

QString real_open_file(QWidget* parent, const QString& title, const QStringList& filters) {
    return QFileDialog::getOpenFileName(parent, title, QString(), filters.join(QStringLiteral(";;")));
}

QString real_choose_folder(QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title);
}

QString real_save_file(QWidget* parent, const QString& title, const QStringList& filters,
                       const QString& default_suffix) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(default_suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().front();
}

}  // namespace

Prompts real_prompts() {
    return Prompts{real_message, real_open_file, real_choose_folder, real_save_file, run_choice_dialog};
}

Prompts& prompts() {
    static Prompts table = real_prompts();
    return table;
}

void show_error(QWidget* parent, const QString& text) {
    prompts().message(parent, MessageKind::error, QString::fromLatin1(APP_NAME), text);
}

void show_information(QWidget* parent, const QString& text, const QString& title) {
    prompts().message(parent, MessageKind::information, title, text);
}

}  // namespace korvel::app
