/*
 * Tests the shell around the main window: dialog placement, icon loading, the operation guard,
 * showing a file in its folder, save names, settings files, and the window and its About box. The
 * folder tests build a FakeDesktop first, which swaps the process-wide calls returned by
 * file_manager_calls(), then call reveal_in_file_manager and hand back the answer through reply().
 * What reached the desktop is read from the fake and what reached the user from PromptRecorder.
 * Tests that touch settings or open the main window create IsolatedSettings before anything else,
 * so that loading and saving work on files in its folder.
 */
#include "app/about_dialog.h"
#include "app/branding.h"
#include "app/dialog_placement.h"
#include "app/file_actions.h"
#include "app/main_window.h"
#include "app/operation_guard.h"
#include "app/prompts.h"
#include "app/settings.h"
#include "app_fixture.h"
#include "window_checks.h"
#include "support/platform_facts.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
using testing_support::IsolatedSettings;
using testing_support::PromptRecorder;
using testing_support::read_bytes;
using testing_support::text_of;

TEST(DialogPlacement, CentresOverTheParentAndKeepsTheTitleBarOnScreen) {
    struct Case {
        int dialog_w, dialog_h, parent_x, parent_y, parent_w, parent_h, x, y;
    };
    // Each row is the dialog size, the parent's position and size, then the expected corner on a
    // 1920 by 1080 screen. Plain centring gives 100 + (1080 - 360) / 2 = 460. Halves round down
    // even when negative: a 500 wide dialog over a 401 wide parent at 300 gives 300 - 49.5, so 250
    // and not 251. The third row would land at 1530, 1090 and is pulled back to 1920 - 1020 = 900
    // and 1080 - 380 = 700. The last dialog is wider than the screen, where the limit would be
    // -80; the lower bound of 0 wins.
    const Case cases[] = {
        {360, 160, 100, 50, 1080, 760, 460, 350},    {361, 160, 100, 50, 1080, 760, 459, 350},
        {1020, 380, 1500, 900, 1080, 760, 900, 700}, {500, 200, 300, 20, 401, 300, 250, 70},
        {500, 200, -50, -20, 400, 300, 0, 30},       {2000, 200, 0, 0, 1080, 760, 0, 280},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centered_dialog_position(c.dialog_w, c.dialog_h, c.parent_x, c.parent_y, c.parent_w, c.parent_h, 1920,
                                           1080),
                  QPoint(c.x, c.y))
            << c.dialog_w << "x" << c.dialog_h << " over (" << c.parent_x << ", " << c.parent_y << ")";
    }
}

TEST(Branding, ShrinkFactorNeverEnlargesAndRoundsHalvesToEven) {
    // The factor is height / 96 rounded, and at least 1. 144 is 1.5 and goes to 2, 240 is 2.5 and
    // also goes to 2, 336 is 3.5 and goes to 4: halves go to the even neighbour, so rounding
    // halves up would fail on 240. 50 rounds to 1 and is left at its size, not enlarged.
    const std::pair<int, int> cases[] = {{96, 1}, {50, 1}, {100, 1}, {144, 2}, {192, 2}, {240, 2}, {336, 4}, {512, 5}};
    for (const auto& [height, factor] : cases) {
        EXPECT_EQ(subsample_factor_for_height(height, 96), factor) << height;
    }
    // A target of zero or below means no shrinking, which also keeps the division by the target
    // from being reached with 0.
    EXPECT_EQ(subsample_factor_for_height(500, 0), 1);
    EXPECT_EQ(subsample_factor_for_height(500, -4), 1);
}

TEST(Branding, MissingOrBrokenImagesLoadAsNothing) {
    const korvel::testing::TempDir dir;
    EXPECT_FALSE(load_photo(dir.path() / "absent.png"));
    EXPECT_FALSE(load_scaled_photo(dir.path() / "absent.png", 96));
    // The file exists here but its content is no image, so this covers a decoding failure, as
    // opposed to the absent path above.
    EXPECT_FALSE(load_photo(dir.file("broken.png", "not a png")));
    EXPECT_EQ(icon_path().filename(), "korvel_icon.png");
    EXPECT_TRUE(icon_path().is_absolute());
}

TEST(Branding, TheProjectIconLoadsAndShrinksTowardTheTarget) {
    const auto icon = load_scaled_photo(fs::path(KORVEL_SOURCE_DIR) / "src/app/assets/korvel_icon.png", 96);
    // Stops the test on failure, because the next line dereferences the result.
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->height(), 86);  // 256 high: factor 3 (2.67 rounds to 3) keeps every third pixel
}

TEST(OperationGuard, AdmitsOneOperationAndTellsListenersInOrder) {
    SharedOperationGuard guard;
    std::vector<std::string> calls;
    // Both listeners append to one list, so the list shows the order between listeners as well as
    // how often each was told.
    guard.register_listener([&](bool busy) { calls.push_back(busy ? "first busy" : "first idle"); });
    guard.register_listener([&](bool busy) { calls.push_back(busy ? "second busy" : "second idle"); });

    EXPECT_TRUE(guard.try_start());
    EXPECT_TRUE(guard.running());
    // The refused start must not notify: the list checked next holds one busy call per listener,
    // not two.
    EXPECT_FALSE(guard.try_start());
    EXPECT_EQ(calls, (std::vector<std::string>{"first busy", "second busy"}));

    guard.finish();
    guard.finish();  // finishing while idle still tells everyone
    EXPECT_FALSE(guard.running());
    EXPECT_EQ(calls, (std::vector<std::string>{"first busy", "second busy", "first idle", "second idle", "first idle",
                                               "second idle"}));
}

// Stands in for the desktop: holds the file manager's D-Bus reply until the
// test gives it, and records every program started.
class FakeDesktop {
public:
    // Copies the current calls into saved_ before replacing them. The replacements capture this,
    // so they must not outlive the object; the destructor puts the copy back.
    explicit FakeDesktop(bool session_bus) : saved_(file_manager_calls()) {
        FileManagerCalls& calls = file_manager_calls();
        // Returning false says that no call was made: nothing is recorded in asked and the
        // callback is dropped unanswered. Returning true promises an answer later, so the callback
        // is kept in pending until reply() runs it.
        calls.show_items = [this, session_bus](QObject*, const QString& url, std::function<void(bool)> replied) {
            if (!session_bus) {
                return false;
            }
            asked << url;
            pending.push_back(std::move(replied));
            return true;
        };
        calls.start_detached = [this](const QString& program, const QStringList& arguments) {
            started.push_back(QStringList{program} + arguments);
            // An empty start_error stands for a successful start; a text is the reason for the
            // failure. The attempt is recorded in started either way.
            return start_error;
        };
    }
    ~FakeDesktop() { file_manager_calls() = saved_; }
    // A copy would restore the saved calls a second time, and the installed lambdas would still
    // point at the first object.
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    // Answers the callbacks waiting at this moment. The list is emptied before the first one runs,
    // so a callback that leads to a new request adds to a fresh list instead of changing the one
    // being walked. With nothing pending it does nothing.
    void reply(bool shown) {
        for (const auto& replied : std::exchange(pending, {})) {
            replied(shown);
        }
    }

    QStringList asked;
    std::vector<std::function<void(bool)>> pending;
    std::vector<QStringList> started;
    std::optional<QString> start_error;

private:
    FileManagerCalls saved_;
};

// The D-Bus call never holds the window, and the folder is opened only when
// that call failed: a file manager that answers late opens one window, not two.
TEST(ShowInFolder, OpensTheFolderOnlyWhenTheFileManagerCallFails) {
    // The Windows path starts its program at once without asking over D-Bus, so the cases below
    // have no meaning there.
    if (common::current_platform() != common::Platform::linux) {
        GTEST_SKIP() << "a Linux desktop's file manager";
    }
    struct Case {
        const char* name;
        bool session_bus;
        std::optional<bool> reply;  // absent: no call to answer
        std::size_t folders_opened;
    };
    const Case cases[] = {
        {"no session bus", false, std::nullopt, 1},
        {"an error reply", true, false, 1},
        {"the file manager shows it", true, true, 0},
    };
    const korvel::testing::TempDir dir;
    const fs::path model = dir.file("models/a.mdl", "model");
    // The fallback opens the folder that holds the file, so the argument is the parent path, not
    // the model itself.
    const QStringList open_folder{QStringLiteral("xdg-open"), QString::fromStdString(model.parent_path().string())};
    for (const Case& c : cases) {
        PromptRecorder recorder;
        // Built anew for each case, so the recorded calls start empty and the real ones are back
        // in place between cases.
        FakeDesktop desktop(c.session_bus);
        reveal_in_file_manager(nullptr, model);
        if (c.reply) {
            EXPECT_EQ(desktop.asked,
                      QStringList{QUrl::fromLocalFile(QString::fromStdString(model.string())).toString()})
                << c.name;
            // Checked before the reply is given: this is what proves that the folder waits for a
            // failed answer and is not opened alongside the call.
            EXPECT_TRUE(desktop.started.empty()) << c.name << ": started before the file manager answered";
            desktop.reply(*c.reply);
        }
        // Builds the expected list from the count: one copy of the xdg-open command, or an empty
        // list when the file manager showed the file itself.
        EXPECT_EQ(desktop.started, std::vector<QStringList>(c.folders_opened, open_folder)) << c.name;
        EXPECT_TRUE(recorder.messages.empty()) << c.name;
    }
}

TEST(ShowInFolder, WindowsStartsExplorerWithTheFileSelected) {
    if (common::current_platform() != common::Platform::windows) {
        GTEST_SKIP() << "Windows' file manager";
    }
    const korvel::testing::TempDir dir;
    const fs::path model = dir.file("models/a.mdl", "model");
    PromptRecorder recorder;
    // A session bus is offered on purpose, so the empty asked list shows that Windows does not use
    // it, rather than that it was unavailable.
    FakeDesktop desktop(true);
    reveal_in_file_manager(nullptr, model);
    EXPECT_TRUE(desktop.asked.isEmpty());
    // The switch and the path form a single argument, with no space after the comma.
    const QStringList explorer{QStringLiteral("explorer"), QStringLiteral("/select,") + text_of(model)};
    EXPECT_EQ(desktop.started, std::vector<QStringList>{explorer});
    EXPECT_TRUE(recorder.messages.empty());
}

TEST(ShowInFolder, ExplorerGetsThePathQuotedAfterSelect) {
    // The quotes go around the path alone and leave "/select," outside them. Quoting the whole
    // argument, the usual treatment of one that contains a space, would give a different command
    // line. An argument without the switch passes through unchanged, as the second check shows.
    EXPECT_EQ(explorer_command_line({QStringLiteral("/select,C:\\My Models\\héros.mdl")}),
              QStringLiteral("/select,\"C:\\My Models\\héros.mdl\""));
    EXPECT_EQ(explorer_command_line({QStringLiteral("C:\\Models")}), QStringLiteral("C:\\Models"));
}

TEST(ShowInFolder, AMissingFileOrAFolderThatCannotBeOpenedIsOneErrorBox) {
    const korvel::testing::TempDir dir;
    const fs::path model = dir.file("a.mdl", "model");
    const fs::path missing = dir.path() / "gone.mdl";
    PromptRecorder recorder;
    FakeDesktop desktop(true);
    reveal_in_file_manager(nullptr, missing);
    // A missing file is reported before the desktop is involved, so the fake has nothing to answer
    // for this first call.
    EXPECT_TRUE(desktop.asked.isEmpty());

    desktop.start_error = QStringLiteral("No such program");
    reveal_in_file_manager(nullptr, model);
    // On Linux this failed answer triggers the fallback, which then fails with start_error. On
    // Windows the start has already been tried and nothing is pending, so the call has no effect
    // and both platforms end with the same two messages.
    desktop.reply(false);

    // An assertion that stops the test, since the lines below index the messages.
    ASSERT_EQ(recorder.messages.size(), 2U);
    EXPECT_EQ(recorder.messages[0].kind, MessageKind::error);
    EXPECT_EQ(recorder.messages[0].title, QStringLiteral("Korvel"));
    EXPECT_EQ(recorder.messages[0].text, QStringLiteral("This file no longer exists:\n") + text_of(missing));
    // The file manager is named as the platform names it.
    const QString manager = common::current_platform() == common::Platform::windows
                                ? QStringLiteral("Could not open File Explorer:")
                                : QStringLiteral("Could not open the file manager:");
    EXPECT_EQ(recorder.messages[1].text, manager + QStringLiteral("\nNo such program"));
    // Counts the one failed start for the existing model; the missing file started nothing.
    EXPECT_EQ(desktop.started.size(), 1U);
}

// Clicks while the file manager has not answered are answered by the call
// already made: a slow desktop gives one error box, not one per click.
TEST(ShowInFolder, ClicksWhileTheCallIsPendingMakeNoFurtherCalls) {
    if (common::current_platform() != common::Platform::linux) {
        GTEST_SKIP() << "a Linux desktop's file manager";
    }
    const korvel::testing::TempDir dir;
    const fs::path model = dir.file("a.mdl", "model");
    PromptRecorder recorder;
    FakeDesktop desktop(true);
    desktop.start_error = QStringLiteral("No such program");
    // A real widget takes the place of the null parent used in the other tests, and all the clicks
    // come from it.
    QWidget window;
    for (int click = 0; click < 3; ++click) {
        reveal_in_file_manager(&window, model);
    }
    // The second and third click add no request, so one reply settles all three with one start and
    // one error box.
    EXPECT_EQ(desktop.asked.size(), 1);
    desktop.reply(false);
    EXPECT_EQ(desktop.started.size(), 1U);
    EXPECT_EQ(recorder.messages.size(), 1U);

    // Once answered, the next click asks again.
    reveal_in_file_manager(&window, model);
    EXPECT_EQ(desktop.asked.size(), 2);
    desktop.reply(true);
    // Still the one message from the failed round: a successful answer adds none.
    EXPECT_EQ(recorder.messages.size(), 1U);
}

// The form follows the name the person gave: a save dialog that appends the
// selected type's extension to a typed one has it taken off again.
TEST(SaveDialog, TheTypedExtensionWinsOverTheSelectedType) {
    // The "*.*" pattern yields no extension, so "All files" adds nothing to the offered list, and
    // the order of the filters is kept.
    const QStringList offered =
        filter_extensions({QStringLiteral("TXT (*.txt)"), QStringLiteral("TSV (*.tsv)"),
                           QStringLiteral("JSON (*.json)"), QStringLiteral("All files (*.*)")});
    EXPECT_EQ(offered, (QStringList{QStringLiteral("txt"), QStringLiteral("tsv"), QStringLiteral("json")}));
    const struct {
        const char* chosen;
        const char* kept;
    } cases[] = {
        {"/d/x.tsv.txt", "/d/x.tsv"},
        {"/d/cmp.json.txt", "/d/cmp.json"},
        {"/d/X.TSV.txt", "/d/X.TSV"},
        {"C:\\Users\\u\\cmp.json.txt", "C:\\Users\\u\\cmp.json"},
        {"/d/x.txt", "/d/x.txt"},                // one extension: as chosen
        {"/d/x.txt.txt", "/d/x.txt.txt"},        // the same one twice was typed so
        {"/d/notes.v2.txt", "/d/notes.v2.txt"},  // not an offered extension
        {"/d/.tsv.txt", "/d/.tsv.txt"},          // a hidden name, not an extension
        {"/d/x.tsv.bak", "/d/x.tsv.bak"},        // not appended by the dialog
    };
    // A name is cut only when both of its last two extensions are offered and they differ.
    // "x.tsv.txt" loses ".txt", while "x.tsv.bak" stays whole because "bak" is not offered. Case
    // is ignored in the comparison but kept in the result, as with "X.TSV".
    for (const auto& c : cases) {
        EXPECT_EQ(typed_extension_kept(QString::fromUtf8(c.chosen), offered), QString::fromUtf8(c.kept)) << c.chosen;
    }
}

TEST(Settings, TheOverrideFolderHoldsBothFilesWhateverLocalAppDataSays) {
    // All three sources are filled in, so the loop shows that the override beats both the local
    // app data folder and the home folder, on either platform.
    const ConfigEnvironment overridden{std::string("/qa/config"), std::string("C:/Users/a/AppData/Local"), "/home/a"};
    for (const common::Platform platform : {common::Platform::windows, common::Platform::linux}) {
        const ConfigPaths paths = config_paths_for(overridden, platform);
        EXPECT_EQ(paths.current, fs::path("/qa/config/gui_config.json"));
        EXPECT_EQ(paths.legacy, fs::path("/qa/config/legacy_gui_config.json"));
    }
    // Without an override the platform decides: Windows takes the local app data folder, while
    // Linux ignores that value even though it is set and uses the home folder.
    const ConfigEnvironment plain{std::nullopt, std::string("C:/Users/a/AppData/Local"), "/home/a"};
    EXPECT_EQ(config_paths_for(plain, common::Platform::windows).current,
              fs::path("C:/Users/a/AppData/Local/Korvel/gui_config.json"));
    EXPECT_EQ(config_paths_for(plain, common::Platform::linux).current, fs::path("/home/a/.korvel/gui_config.json"));
    EXPECT_EQ(config_paths_for(plain, common::Platform::linux).legacy, fs::path("/home/a/.korvel_gui.json"));
    // On Windows with no local app data folder, the path falls back to the dotted folder under
    // home, the same layout as on Linux.
    const ConfigEnvironment no_app_data{std::nullopt, std::nullopt, "C:/Users/a"};
    EXPECT_EQ(config_paths_for(no_app_data, common::Platform::windows).current,
              fs::path("C:/Users/a/.korvel/gui_config.json"));
}

TEST(Settings, ABrokenCurrentFileFallsBackToTheLegacyFileWhichSavingCarriesOver) {
    const IsolatedSettings settings;
    korvel::testing::write_file(settings.dir() / "gui_config.json", "{ not json");
    const std::string legacy = "{\"target_path\": \"/old/models\", \"theme\": \"dark\"}";
    korvel::testing::write_file(settings.dir() / "legacy_gui_config.json", legacy);

    EXPECT_EQ(setting_text(load_config(), "target_path", ""), "/old/models");
    // The saved object leaves out "theme", so finding it in the written file shows that saving
    // merges into what loading finds, here the legacy content.
    Settings data = Settings::object();
    data["target_path"] = "/new/caf\u00e9";
    data["master_path"] = "";
    data["master_check_enabled"] = false;
    data["recursive"] = true;
    save_config(data);

    EXPECT_EQ(read_bytes(settings.dir() / "gui_config.json"),
              korvel::testing::native_line_ends(
                  "{\n  \"target_path\": \"/new/caf\\u00e9\",\n  \"theme\": \"dark\",\n  \"master_path\": \"\",\n"
                  "  \"master_check_enabled\": false,\n  \"recursive\": true\n}"));
    // The legacy file is read but not rewritten or removed.
    EXPECT_EQ(read_bytes(settings.dir() / "legacy_gui_config.json"), legacy);
}

TEST(Settings, LaterSavesKeepKeysInPlaceAndAddNewOnesAfter) {
    const IsolatedSettings settings;
    Settings scan = Settings::object();
    scan["target_path"] = "a";
    scan["master_path"] = "m";
    scan["master_check_enabled"] = true;
    scan["recursive"] = false;
    save_config(scan);
    Settings compare = Settings::object();
    compare["diff_old_path"] = "old.mdl";
    compare["diff_new_path"] = "new.mdl";
    // This object holds just the two diff keys; the four scan keys have to survive it.
    save_config(compare);
    scan["target_path"] = "b";
    save_config(scan);

    std::vector<std::string> keys;
    const Settings stored = load_config();
    for (const auto& [key, value] : stored.items()) {
        keys.push_back(key);
    }
    // Updating target_path in the third save neither moves it to the end nor disturbs the diff
    // keys behind it.
    EXPECT_EQ(keys, (std::vector<std::string>{"target_path", "master_path", "master_check_enabled", "recursive",
                                              "diff_old_path", "diff_new_path"}));
    EXPECT_EQ(setting_text(load_config(), "target_path", ""), "b");
}

TEST(Settings, NoFileOrAnUnwritableFolderNeverFails) {
    const IsolatedSettings settings;
    EXPECT_TRUE(load_config().empty());
    korvel::testing::write_file(settings.dir() / "gui_config.json", "[1, 2]");  // valid JSON, not an object
    EXPECT_TRUE(load_config().empty());
    // Points the settings at a folder whose parent does not exist either. Saving must return
    // quietly and must not create the folders.
    use_isolated_config_paths(settings.dir() / "missing" / "folder");
    save_config(Settings{{"recursive", true}});
    EXPECT_FALSE(fs::exists(settings.dir() / "missing"));
}

TEST(MainWindow, HasTheTitleSizesTabsAndAboutButton) {
    const IsolatedSettings settings;
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Korvel"));
    EXPECT_EQ(window.size(), QSize(1080, 760));
    EXPECT_EQ(window.minimumSize(), QSize(860, 560));
    QTabWidget* tabs = window.tabs();
    EXPECT_EQ(window.centralWidget(), tabs);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Scan Models"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Compare Models"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    ASSERT_NE(window.about_button(), nullptr);
    EXPECT_EQ(window.about_button()->text(), QStringLiteral("About"));
    EXPECT_EQ(window.about_button()->accessibleName(), QStringLiteral("About"));

    // Asks for less than the minimum size, which Qt enforces on the window, so the result is
    // compared with the lower bound and not with the request.
    window.resize(400, 300);
    EXPECT_GE(window.width(), 860);
    EXPECT_GE(window.height(), 560);
}

TEST(AboutDialog, ShowsNameVersionAndTextAndClosesOnEscape) {
    const IsolatedSettings settings;
    MainWindow window;
    window.show();
    QTest::mouseClick(window.about_button(), Qt::LeftButton);
    // The click returns while the dialog is still open, so the test can inspect it here; a dialog
    // that blocked inside the click would never let this line run.
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("About Korvel"));
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Korvel")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Version 1.0.2")));
    EXPECT_TRUE(texts.contains(QString::fromUtf8(ABOUT_BODY_TEXT)));
    EXPECT_TRUE(texts.contains(QStringLiteral("More SFM tools:")));
    EXPECT_EQ(testing_support::labels_not_named_by_their_text(*dialog), QStringList());
    EXPECT_TRUE(dialog->isModal());
    // Closing may delete the dialog. QPointer turns null in that case, whereas the plain pointer
    // would dangle.
    const QPointer<QDialog> watched(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Lets the event loop run, so that a deletion posted by the close can take place before the
    // check, which accepts a deleted dialog as well as a hidden one.
    QTest::qWait(10);
    EXPECT_TRUE(watched.isNull() || !watched->isVisible());
}

}  // namespace
}  // namespace korvel::app
