/*
 * Drives the application's widgets and command line from tests without a person at the screen.
 * Dialogs are answered from queues that a test fills beforehand, and what they asked is recorded
 * for it to check. A small model library and its Master text are written to disk for scans to
 * read, while other helpers send drops, wait for background work and read table contents back. The
 * prompt table is shared state, swapped while a recorder lives and put back when it ends.
 */
#include "app_fixture.h"
#include "support/cli_run.h"

#include "app/settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <fstream>
#include <sstream>

namespace korvel::app::testing_support {

namespace kt = korvel::testing;

// The table is copied before it is overwritten, so the destructor can restore it. The installed
// functions capture this recorder's address, so it must stay in place while they can be called.
PromptRecorder::PromptRecorder() : saved_(prompts()) {
    Prompts& table = prompts();
    table.message = [this](QWidget*, MessageKind kind, const QString& title, const QString& text) {
        messages.push_back({kind, title, text});
    };
    // Open, folder and save prompts draw on one queue in call order: with two paths queued, an
    // open takes the first, a save the second, and a later prompt gets an empty string.
    auto next_file = [this]() {
        if (files.empty()) {
            return QString();
        }
        QString answer = files.front();
        files.pop_front();
        return answer;
    };
    table.open_file = [next_file](QWidget*, const QString&, const QStringList&) { return next_file(); };
    table.choose_folder = [next_file](QWidget*, const QString&) { return next_file(); };
    table.save_file = [this, next_file](QWidget*, const QString& title, const QStringList&, const QString&) {
        save_titles.push_back(title);
        return next_file();
    };
    table.choose = [this](QWidget*, const ChoiceDialogContent& content) -> std::optional<std::string> {
        asked.push_back(content);
        if (choices.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> answer = choices.front();
        choices.pop_front();
        return answer;
    };
}

PromptRecorder::~PromptRecorder() { prompts() = saved_; }

IsolatedSettings::IsolatedSettings() { use_isolated_config_paths(dir_.path()); }

// A table needs its model set before this call, and a model set later goes unwatched. Checking
// lasts as long as the returned testers are kept.
std::vector<std::unique_ptr<QAbstractItemModelTester>> watch_table_models(const QWidget& root) {
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    for (const QTableView* table : root.findChildren<QTableView*>()) {
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            table->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    }
    return testers;
}

bool wait_until_idle(SharedOperationGuard& guard, int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    while (guard.running()) {
        if (timer.elapsed() > timeout_ms) {
            return false;
        }
        // Waiting this way keeps processing events, so work that finishes through the event loop
        // can complete. The limit is tested between waits, so it can be overrun slightly.
        QTest::qWait(20);
    }
    return true;
}

namespace {

kt::BoneSpec bone(std::string name, std::int32_t parent = -1) {
    kt::BoneSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.parent = parent;
    return blueprint;
}

std::string character(std::vector<kt::BoneSpec> bones, std::vector<std::string> flexes) {
    kt::ModelSpec blueprint;
    blueprint.bones = std::move(bones);
    for (std::size_t i = 0; i < flexes.size(); ++i) {
        kt::FlexControllerSpec controller;
        controller.name = flexes[i];
        blueprint.flexcontrollers.push_back(controller);
        kt::FlexUISpec ui;
        ui.name = flexes[i];
        // Ties the UI control to the controller pushed in the same pass: for {"smile", "blink"},
        // "blink" gets index 1.
        ui.controller0 = static_cast<std::int32_t>(i);
        blueprint.flexcontrollerui.push_back(ui);
    }
    return kt::build_model(blueprint);
}

}  // namespace

// Across the three models there are nine distinct controls. Against the Master, root, spine and
// smile match exactly, Spine differs in case, and head, jaw, lid, blink and frown are absent.
ScanFixture::ScanFixture()
    : models(dir.path() / "models"), master(dir.path() / "cfg" / "sfm_defaultanimationgroups.txt") {
    kt::write_file(models / "heroes" / "alpha.mdl",
                   character({bone("root"), bone("spine", 0), bone("head", 1)}, {"smile", "blink"}));
    kt::write_file(models / "heroes" / "beta.mdl",
                   character({bone("root"), bone("Spine", 0), bone("jaw", 1)}, {"smile", "frown"}));
    kt::write_file(models / "props" / "gamma.mdl", character({bone("root"), bone("lid", 0)}, {}));
    kt::write_file(master,
                   "groupFile\n{\n\t\"Body\"\n\t{\n\t\t\"control\"\t\t\"root\"\n\t\t\"control\"\t\t\"spine\"\n"
                   "\t}\n\t\"Face\"\n\t{\n\t\t\"control\"\t\t\"smile\"\n\t}\n}\n");
}

std::string read_bytes(const std::filesystem::path& path) {
    // Binary mode keeps line endings as stored. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

QStringList column_texts(const QTableView* table, int column) {
    QStringList texts;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        texts << table->model()->index(row, column).data().toString();
    }
    return texts;
}

QStringList headings(const QTableView* table) {
    QStringList texts;
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        texts << table->model()->headerData(column, Qt::Horizontal).toString();
    }
    return texts;
}

bool drop_paths(QWidget* tab, const QStringList& paths, const QWidget* over) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
    }
    data.setUrls(urls);
    // The tab receives the events itself, so the point is in its coordinates; `over` must be the
    // tab or lie inside it.
    const QPointF at = over->mapTo(tab, over->rect().center());
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tab, &enter);
    // As in a real drag, a refused enter means no drop follows. A true result says the enter was
    // accepted, not what the drop did.
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tab, &event);
    return true;
}

int cli_exit_status(const QStringList& arguments) {
    std::vector<std::string> args;
    for (const QString& argument : arguments) {
        args.push_back(argument.toStdString());
    }
    return korvel::testing::run_cli(args).exit_code;
}

}  // namespace korvel::app::testing_support
