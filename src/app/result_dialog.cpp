/*
 * Builds the shared frame of result windows: a content area above a Close button. A caller gets
 * the frame from make_result_dialog, fills the layout handed back through content, then calls
 * show_over.
 */
#include "app/result_dialog.h"

#include "app/dialog_placement.h"
#include "app/widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel::app {

QDialog* make_result_dialog(QWidget* root, const QString& title, QVBoxLayout*& content) {
    auto* dialog = new QDialog(root);  // owned by the main window until closed
    // Closing deletes the dialog, so the returned pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setModal(false);
    close_on_escape(dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    content = new QVBoxLayout();
    layout->addLayout(content, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    QPushButton* close = make_button(dialog, QStringLiteral("Close"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    return dialog;
}

void show_over(QDialog* dialog, QWidget* root) {
    // Placed before it is shown, so it does not appear elsewhere and then jump.
    center_over_parent(dialog, root);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

}  // namespace korvel::app
