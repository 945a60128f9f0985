#pragma once
// What the window tests share: isolated settings, a recorder that answers
// every prompt in place of a person, small model folders, and waiting for the
// tab's worker.

#include "app/prompts.h"
#include "app/qt_text.h"
#include "app/scan_tab.h"
#include "support/model_builder.h"

#include <QAbstractItemModelTester>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace korvel::app::testing_support {

struct RecordedMessage {
    MessageKind kind;
    QString title;
    QString text;
};

// Answers prompts from queues set by the test and records every message box.
class PromptRecorder {
public:
    PromptRecorder();
    ~PromptRecorder();
    PromptRecorder(const PromptRecorder&) = delete;
    PromptRecorder& operator=(const PromptRecorder&) = delete;

    std::vector<RecordedMessage> messages;
    std::deque<QString> files;                       // answers of every file chooser ("" = cancel)
    std::deque<std::optional<std::string>> choices;  // answers of the choice dialogs
    std::vector<ChoiceDialogContent> asked;          // the choice dialogs shown
    std::vector<QString> save_titles;

private:
    Prompts saved_;
};

// A temporary settings folder used for the life of the object.
class IsolatedSettings {
public:
    IsolatedSettings();
    [[nodiscard]] const std::filesystem::path& dir() const { return dir_.path(); }

private:
    korvel::testing::TempDir dir_;
};

// Waits (running the event loop) until the tab has handled its scan's or
// export's last message; false on time-out.
// Watches the model of every table under `root` with Qt's model tester for as
// long as the testers live: a model that breaks the item-model rules while
// it is reset, filtered or sorted ends the test program with the rule broken.
[[nodiscard]] std::vector<std::unique_ptr<QAbstractItemModelTester>> watch_table_models(const QWidget& root);

[[nodiscard]] bool wait_until_idle(SharedOperationGuard& guard, int timeout_ms = 60000);

// A folder with two character-like models sharing some controls, and a
// Master that lists some of them (one in another capitalisation).
struct ScanFixture {
    korvel::testing::TempDir dir;
    std::filesystem::path models;
    std::filesystem::path master;
    ScanFixture();
};

[[nodiscard]] std::string read_bytes(const std::filesystem::path& path);

// A path as the window shows it.
[[nodiscard]] inline QString text_of(const std::filesystem::path& path) { return native_path_text(path); }

// The widget of a kind whose accessible name is `name`, among the visible ones.
template <typename Widget>
[[nodiscard]] Widget* find_named(const QWidget* root, const QString& name) {
    for (Widget* widget : root->findChildren<Widget*>()) {
        if (widget->accessibleName() == name && widget->isVisibleTo(root)) {
            return widget;
        }
    }
    return nullptr;
}

[[nodiscard]] inline QPushButton* button(const QWidget* root, const QString& name) {
    return find_named<QPushButton>(root, name);
}

// Drags `paths` from the file manager over `over` and drops them onto `tab`;
// false when the tab refuses the drag (and so nothing is dropped).
[[nodiscard]] bool drop_paths(QWidget* tab, const QStringList& paths, const QWidget* over);

// Runs korvel-cli as a process with these arguments, as the command-line
// tests do; its exit status, -1 when it did not exit normally.
[[nodiscard]] int cli_exit_status(const QStringList& arguments);

// The texts of one column of a table, top to bottom.
[[nodiscard]] QStringList column_texts(const QTableView* table, int column);
[[nodiscard]] QStringList headings(const QTableView* table);

}  // namespace korvel::app::testing_support
