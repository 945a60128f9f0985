/*
 * Turns comparison data into text through the presentation functions and shows it in a read-only
 * window over the main one. The openers follow the same steps: make_result_dialog() creates the
 * window and hands back its content layout, the text area is added, the size is set, and
 * show_over() comes last.
 */
#include "app/compare_dialogs.h"

#include "app/qt_text.h"
#include "app/result_dialog.h"
#include "presentation/comparison_details.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace korvel::app {

namespace pres = korvel::presentation;

namespace {

// A word-wrapping read-only text area filled with `text`.
QPlainTextEdit* add_text_area(QDialog* dialog, QVBoxLayout* content, const QString& text, bool scroll_bar) {
    auto* area = new QPlainTextEdit(dialog);
    area->setAccessibleName(dialog->windowTitle());
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A bar that is always on or always off keeps the wrapping width independent of the length of
    // the text.
    area->setVerticalScrollBarPolicy(scroll_bar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    area->setPlainText(text);
    area->setReadOnly(true);
    content->addWidget(area, 1);
    return area;
}

QDialog* open_text_dialog(QWidget* root, const QString& title, const QString& text, QSize size, bool scroll_bar) {
    // An output of make_result_dialog(); it is not usable before that call.
    QVBoxLayout* content = nullptr;
    QDialog* dialog = make_result_dialog(root, title, content);
    add_text_area(dialog, content, text, scroll_bar);
    dialog->resize(size);
    show_over(dialog, root);
    return dialog;
}

}  // namespace

// Unlike the two record dialogs, this one has a minimum size and a permanent scroll bar.
QDialog* open_comparison_details_dialog(QWidget* root, const compare::DiffReport& report) {
    QVBoxLayout* content = nullptr;
    QDialog* dialog = make_result_dialog(root, QStringLiteral("Comparison Details"), content);
    add_text_area(dialog, content, qt_text(pres::format_comparison_details_text(report)), true);
    dialog->setMinimumSize(pres::COMPARISON_DETAILS_MIN_WIDTH, pres::COMPARISON_DETAILS_MIN_HEIGHT);
    dialog->resize(pres::COMPARISON_DETAILS_WIDTH, pres::COMPARISON_DETAILS_HEIGHT);
    show_over(dialog, root);
    return dialog;
}

// Title and text are made from the row before the window opens, so the dialog does not depend on
// the row afterwards.
QDialog* open_change_details_dialog(QWidget* root, const pres::DiffChangeRow& row, compare::SectionKey section_key) {
    return open_text_dialog(root, qt_text(pres::change_details_title(row)),
                            qt_text(pres::format_change_details_text(row, section_key)),
                            QSize(pres::CHANGE_DETAILS_WIDTH, pres::CHANGE_DETAILS_HEIGHT), false);
}

QDialog* open_overlap_details_dialog(QWidget* root, const pres::OverlapRow& row, compare::SectionKey section_key) {
    return open_text_dialog(root, qt_text(pres::overlap_details_title(row)),
                            qt_text(pres::format_overlap_details_text(row, section_key)),
                            QSize(pres::OVERLAP_DETAILS_WIDTH, pres::OVERLAP_DETAILS_HEIGHT), false);
}

}  // namespace korvel::app
