/*
 * Inspects a live widget tree and returns what is wrong with it as readable strings, so an empty
 * list means that nothing was found. One check compares each visible label's accessible name with
 * its text. The other walks the tree from the root and looks for children that stick out of their
 * parent, overlap a sibling or cut their text; settled_layout_faults repeats it while the event
 * loop runs, until the layout has come to rest.
 */
#include "window_checks.h"

#include "app/widgets.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QTextDocument>

#include <vector>

namespace korvel::app::testing_support {

QStringList labels_not_named_by_their_text(const QWidget& root) {
    QStringList wrong;
    for (QLabel* label : root.findChildren<QLabel*>()) {
        // Visibility is judged relative to the root, so the check also works when the root itself
        // has not been shown.
        if (!label->isVisibleTo(&root) || label->text().isEmpty()) {
            continue;
        }
        QString text = label->text();
        // Rich text is compared as the plain text a reader sees, since the markup is not part of
        // the name. Under AutoText the label decides by content, so the same Qt test is applied
        // here.
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
        const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
        // A label without an accessible interface counts as having an empty name and is therefore
        // reported.
        const QString name = accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
        if (name != text) {
            wrong << name + QLatin1Char('|') + text;
        }
    }
    return wrong;
}

namespace {

QString describe(const QWidget* widget) {
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        text = label->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        text = button->text();
    }
    const QRect box = widget->geometry();
    // Gives, for example, QPushButton "About" at (10, 8) 80x24, in the parent's coordinates. The
    // arg calls apply to the last literal alone, so a "%1" inside a widget's own text is left as
    // it is.
    return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"") +
           (text.isEmpty() ? widget->accessibleName() : text) +
           QStringLiteral("\" at (%1, %2) %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
}

// Whether the widget shows the whole of its text at its current size.
bool shows_whole_text(const QWidget* widget) {
    const QSize size = widget->size();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty() || !label->pixmap().isNull()) {
            return true;
        }
        // A wrapped label may be narrower than its size hint; what counts is whether the lines it
        // needs at its present width fit its height.
        if (label->wordWrap()) {
            return label->heightForWidth(size.width()) <= size.height();
        }
        if (dynamic_cast<const ElidingLabel*>(label) != nullptr && label->toolTip().endsWith(label->text())) {
            return true;
        }
        return label->sizeHint().width() <= size.width() && label->sizeHint().height() <= size.height();
    }
    if (qobject_cast<const QAbstractButton*>(widget) != nullptr) {
        const QSize needed = widget->minimumSizeHint();
        return needed.width() <= size.width() && needed.height() <= size.height();
    }
    return true;
}

// Widgets that lay out their own inner parts, which are not checked.
bool lays_out_itself(const QWidget* widget) {
    return qobject_cast<const QAbstractScrollArea*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr;
}

void collect_layout_faults(const QWidget& root, const QWidget* parent, QStringList& faults) {
    std::vector<const QWidget*> children;
    for (const QObject* object : parent->children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        // Child windows such as dialogs are placed on the screen, not inside the parent, so their
        // geometry cannot be compared with it.
        if (child != nullptr && !child->isWindow() && child->isVisibleTo(&root)) {
            children.push_back(child);
        }
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        const QWidget* child = children[i];
        if (!parent->rect().contains(child->geometry())) {
            faults << describe(child) + QStringLiteral(" sticks out of ") + describe(parent);
        }
        // Starts after i, so each pair is reported once. Neighbours that merely touch do not
        // intersect: a box 50 wide at x 0 ends at pixel 49.
        for (std::size_t j = i + 1; j < children.size(); ++j) {
            if (child->geometry().intersects(children[j]->geometry())) {
                faults << describe(child) + QStringLiteral(" overlaps ") + describe(children[j]);
            }
        }
        if (!shows_whole_text(child)) {
            faults << describe(child) + QStringLiteral(" is cut");
        }
        // Such a widget is still checked as a whole against its parent and siblings; only its
        // inner parts are skipped.
        if (!lays_out_itself(child)) {
            collect_layout_faults(root, child, faults);
        }
    }
}

}  // namespace

QStringList layout_faults(const QWidget& root) {
    QStringList faults;
    collect_layout_faults(root, &root, faults);
    return faults;
}

QStringList settled_layout_faults(const QWidget& root) {
    QElapsedTimer waited;
    waited.start();
    QStringList faults;
    do {
        // Waits before measuring, so pending layout events are handled first. After two seconds
        // the faults still present are returned.
        QTest::qWait(20);
        faults = layout_faults(root);
    } while (!faults.isEmpty() && waited.elapsed() < 2000);
    return faults;
}

bool text_measures_hold() {
#ifdef _WIN32
    // The build decides the system, but the Qt platform is known only at run time: on Windows the
    // answer is false under "offscreen" and true otherwise.
    return QGuiApplication::platformName() != QStringLiteral("offscreen");
#else
    return true;
#endif
}

}  // namespace korvel::app::testing_support
