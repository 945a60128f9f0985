/*
 * Keeps the modal dialogs behind a table of functions. The show_ helpers go through prompts(), so
 * replacing an entry there redirects later calls, while real_prompts builds a fresh table of the
 * real dialogs. Saving has an extra step: the path the dialog gives back passes through
 * filter_extensions and typed_extension_kept before it is returned.
 */
#include "app/prompts.h"

#include "app/choice_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>

namespace korvel::app {

namespace {

void real_message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) {
    if (kind == MessageKind::error) {
        QMessageBox::critical(parent, title, text);
    } else {
        QMessageBox::information(parent, title, text);
    }
}

// Where a file dialog opens: the user's documents (else home), never the
// working folder, which for a program started from a shortcut may be the
// program's own folder.
QString dialog_start_folder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

QString real_open_file(QWidget* parent, const QString& title, const QStringList& filters) {
    // The static chooser takes its filters as one text, separated by double semicolons.
    return QFileDialog::getOpenFileName(parent, title, dialog_start_folder(), filters.join(QStringLiteral(";;")));
}

QString real_choose_folder(QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title, dialog_start_folder());
}

QString real_save_file(QWidget* parent, const QString& title, const QStringList& filters,
                       const QString& default_suffix) {
    // A dialog object is used because the static save chooser has no parameter for a default
    // suffix.
    QFileDialog dialog(parent, title, dialog_start_folder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(default_suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return QDir::toNativeSeparators(typed_extension_kept(dialog.selectedFiles().front(), filter_extensions(filters)));
}

}  // namespace

Prompts real_prompts() {
    return Prompts{real_message, real_open_file, real_choose_folder, real_save_file, run_choice_dialog};
}

Prompts& prompts() {
    // Built on the first call and shared from then on; the reference lets a caller replace
    // entries.
    static Prompts table = real_prompts();
    return table;
}

QStringList filter_extensions(const QStringList& filters) {
    // Matches a star, a dot and then letters or digits: "VPK (*_dir.vpk *.vpk)" gives a single
    // vpk, and "*.*" gives nothing.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    QStringList extensions;
    for (const QString& filter : filters) {
        for (const QRegularExpressionMatch& match : pattern.globalMatch(filter)) {
            extensions << match.captured(1);
        }
    }
    return extensions;
}

QString typed_extension_kept(const QString& chosen, const QStringList& offered) {
    const QString name = QFileInfo(chosen).fileName();
    const qsizetype last = name.lastIndexOf(QLatin1Char('.'));
    // No dot (-1) and a leading dot (0) both mean there is no extension to take off.
    if (last <= 0 || !offered.contains(name.mid(last + 1), Qt::CaseInsensitive)) {
        return chosen;
    }
    const QString stem = name.left(last);
    const qsizetype before = stem.lastIndexOf(QLatin1Char('.'));
    if (before <= 0) {
        return chosen;
    }
    const QString typed = stem.mid(before + 1);
    // An inner part that is not an offered extension belongs to the name, so report.v2.txt stays
    // whole. x.txt.txt stays too, since both endings agree.
    if (!offered.contains(typed, Qt::CaseInsensitive) || typed.compare(name.mid(last + 1), Qt::CaseInsensitive) == 0) {
        return chosen;
    }
    // For x.tsv.txt, last is 5 and the name has 9 characters, so 4 are cut from the end of the
    // full path, leaving x.tsv in its folder.
    return chosen.left(chosen.size() - (name.size() - last));
}

void show_error(QWidget* parent, const QString& text) {
    prompts().message(parent, MessageKind::error, QString::fromLatin1(APP_NAME), text);
}

void show_information(QWidget* parent, const QString& text, const QString& title) {
    prompts().message(parent, MessageKind::information, title, text);
}

}  // namespace korvel::app
