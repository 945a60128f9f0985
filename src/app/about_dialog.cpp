/*
 * Builds a fixed-size modal window from top to bottom: an optional picture, the program name and
 * version, a few text lines with two clickable addresses, and a Close button. The dialog is
 * displayed with show() and not exec(), so the caller gets the pointer back while the window is
 * still open. Qt deletes the dialog and its children on close, and a pointer kept beyond that is
 * stale.
 */
#include "app/about_dialog.h"

#include "app/branding.h"
#include "app/dialog_placement.h"
#include "common/version.h"

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel::app {

namespace {

QLabel* centred_label(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);  // owned by the dialog
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

QLabel* make_link_label(QWidget* parent, const QString& url) {
    auto* label = new QLabel(parent);
    // The address goes in twice, as link target and as visible text. It is escaped first, because
    // an "&" or a quote in it would otherwise be read as markup.
    label->setText(QStringLiteral("<a href=\"%1\" style=\"color: #0645AD;\">%1</a>").arg(url.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setOpenExternalLinks(true);
    label->setCursor(Qt::PointingHandCursor);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(url);
    return label;
}

QDialog* show_about_dialog(QWidget* root) {
    auto* dialog = new QDialog(root);  // owned by the main window; deleted when closed
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("About Korvel"));
    close_on_escape(dialog);

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Without a readable image the window icon, the picture and the gap below it are skipped
    // together. 96 is a target and not an exact height: an image 256 pixels high is shrunk by 3
    // and ends up 86 high.
    if (const auto image = load_scaled_photo(icon_path(), 96)) {
        const QPixmap pixmap = QPixmap::fromImage(*image);
        dialog->setWindowIcon(QIcon(pixmap));
        auto* picture = new QLabel(dialog);
        picture->setPixmap(pixmap);
        picture->setAlignment(Qt::AlignCenter);
        picture->setAccessibleName(QStringLiteral("Korvel icon"));
        layout->addWidget(picture);
        layout->addSpacing(10);
    }
    QLabel* name = centred_label(dialog, QStringLiteral("Korvel"));
    QFont title_font = name->font();
    title_font.setPointSize(13);
    title_font.setBold(true);
    name->setFont(title_font);
    layout->addWidget(name);
    layout->addSpacing(10);
    // A string_view need not end in a null character, so its length is passed along with the
    // pointer.
    const std::string_view version = common::PACKAGE_VERSION;
    layout->addWidget(centred_label(
        dialog,
        QStringLiteral("Version ") + QString::fromUtf8(version.data(), static_cast<qsizetype>(version.size()))));
    layout->addSpacing(12);
    layout->addWidget(centred_label(dialog, QString::fromUtf8(ABOUT_BODY_TEXT)));
    layout->addWidget(centred_label(dialog, QString::fromUtf8(MAKER_LINE)));
    layout->addSpacing(4);
    layout->addWidget(centred_label(dialog, QStringLiteral("More SFM tools:")));
    layout->addWidget(make_link_label(dialog, QString::fromUtf8(MAKER_URL)));
    layout->addSpacing(12);
    layout->addWidget(centred_label(dialog, QString::fromUtf8(LICENCE_LINE)));
    layout->addSpacing(4);
    layout->addWidget(make_link_label(dialog, QString::fromUtf8(LICENCE_URL)));
    layout->addSpacing(12);
    auto* close = new QPushButton(QStringLiteral("Close"), dialog);
    close->setAccessibleName(close->text());
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    layout->addWidget(close, 0, Qt::AlignHCenter);

    center_over_parent(dialog, root);
    // Modality takes effect when a window is shown, so it has to be set before show().
    dialog->setModal(true);
    dialog->show();
    close->setFocus();
    return dialog;
}

}  // namespace korvel::app
