// korvel-cli as a script meets it: the version, exit statuses that tell an
// unreadable model from an unchanged one, outputs refused before the work
// starts, and exports that are written whole or not at all.
#include "common/version.h"
#include "support/cli_run.h"
#include "support/model_builder.h"
#include "support/platform_facts.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace korvel::cli {
namespace {

namespace fs = std::filesystem;
using testing::build_model;
using testing::CliRun;
using testing::file_text;
using testing::ModelSpec;
using testing::run_cli;
using testing::TempDir;

std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) {
        text += arg + " ";
    }
    return text;
}

// A model whose bones form one chain, so that each bone's hierarchy column
// in the Full Scan Data TSV holds all of its ancestors.
ModelSpec bone_chain(int length) {
    ModelSpec blueprint;
    blueprint.bones.resize(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        blueprint.bones[static_cast<std::size_t>(i)].name = "bone_" + std::to_string(i);
        blueprint.bones[static_cast<std::size_t>(i)].parent = i - 1;
    }
    return blueprint;
}

TEST(CliScripting, VersionOnTheProgramAndEveryCommand) {
    const std::string expected = "korvel-cli " + std::string(common::PACKAGE_VERSION) + "\n";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--version"},
             {"survey", "--version"},
             {"inspect", "--version"},
             {"scan", "--version"},
             {"compare", "--version"},
             {"audit", "--version"},
         }) {
        const CliRun run = run_cli(args);
        EXPECT_EQ(run.exit_code, 0) << joined(args) << run.err;
        EXPECT_EQ(run.out, expected) << joined(args);
        EXPECT_EQ(run.err, "") << joined(args);
    }
}

TEST(CliScripting, CompareExitsTwoAfterItsReportWhenAModelCannotBeReadAtAll) {
    const TempDir dir;
    const std::string model = dir.file("model.mdl", build_model(bone_chain(2))).string();
    const std::string missing = (dir.path() / "missing.mdl").string();
    const std::string text = dir.file("notes.mdl", std::string(100, 'x')).string();
    const std::string empty = dir.file("empty.mdl", "").string();
    const std::string no_file = "Path does not exist or is not a regular file";
    const std::string not_mdl = "First 4 bytes are not a recognized Source MDL signature";
    struct Case {
        std::string old_model;
        std::string new_model;
        std::string error;
    };
    const std::vector<Case> cases = {
        {missing, model, "old model " + missing + " could not be read: " + no_file},
        {model, text, "new model " + text + " could not be read: " + not_mdl},
        {empty, model,
         "old model " + empty + " could not be read: File is only 0 bytes; the verified header region needs 80"},
        {missing, text,
         "old model " + missing + " could not be read: " + no_file + "; new model " + text +
             " could not be read: " + not_mdl},
    };
    for (const Case& c : cases) {
        const fs::path json = dir.path() / "report.json";
        fs::remove(json);
        const CliRun run = run_cli({"compare", c.old_model, c.new_model, "--json", json.string()});
        EXPECT_EQ(run.exit_code, 2) << c.error;
        EXPECT_EQ(run.err, "korvel-cli: " + c.error + "\n");
        EXPECT_NE(run.out.find("Not comparable"), std::string::npos) << c.error;
        EXPECT_EQ(file_text(json).rfind(korvel::testing::native_line_ends("{\n"), 0), 0u) << c.error;
    }

    // A folder beside a model is neither comparison: one line names the
    // mismatch, and nothing is compared or written.
    const fs::path json = dir.path() / "report.json";
    fs::remove(json);
    const CliRun folder = run_cli({"compare", dir.path().string(), model, "--json", json.string()});
    EXPECT_EQ(folder.exit_code, 2);
    EXPECT_EQ(folder.err, "korvel-cli: old path " + dir.path().string() + " is a folder but new path " + model +
                              " is not: compare two folders or two model files\n");
    EXPECT_EQ(folder.out, "");
    EXPECT_FALSE(fs::exists(json));

    // A model of a version no reader takes was still read: that is the
    // report's business, not trouble.
    ModelSpec v47 = bone_chain(2);
    v47.version = 47;
    const std::string unsupported = dir.file("v47.mdl", build_model(v47)).string();
    EXPECT_EQ(run_cli({"compare", unsupported, unsupported}).exit_code, 0);
}

TEST(CliScripting, OutputsAreRefusedBeforeTheWorkStartsNamingThePathGiven) {
    const TempDir dir;
    const std::string models = dir.file("models/a.mdl", build_model(bone_chain(3))).parent_path().string();
    const std::string model = models + "/a.mdl";
    const std::string master = dir.file("master.txt", "r { control bone_0 }").string();
    const std::string blocker = dir.file("blocker", "a file").string();
    const std::string missing = (dir.path() / "missing").string();
    fs::create_directory(dir.path() / "taken.tsv");
    const std::string taken = (dir.path() / "taken").string();
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"scan", models, "--controls-txt", missing + "/x.txt"},
         "--controls-txt " + missing + "/x.txt: no such folder: " + missing},
        {{"scan", models, "--controls-tsv", blocker + "/x.tsv"},
         "--controls-tsv " + blocker + "/x.tsv: not a folder: " + blocker},
        {{"scan", models, "--full-tsv", taken}, "--full-tsv " + taken + ": is a folder: " + taken + ".tsv"},
        {{"scan", models, "--master", master, "--sqlite", missing + "/x.tsv"},
         "--sqlite " + missing + "/x.tsv: no such folder: " + missing},
        {{"audit", "--master", master, models, "--tsv-dir", blocker},
         "--tsv-dir " + blocker + ": not a folder: " + blocker},
        {{"compare", model, model, "--txt", missing + "/x.txt"},
         "--txt " + missing + "/x.txt: no such folder: " + missing},
    };
    for (const Case& c : cases) {
        const CliRun run = run_cli(c.args);
        EXPECT_EQ(run.exit_code, 2) << joined(c.args);
        EXPECT_EQ(run.err, "korvel-cli: " + c.error + "\n");
        EXPECT_EQ(run.out, "") << joined(c.args);  // nothing scanned, audited or compared
    }
    EXPECT_FALSE(fs::exists(missing));
}

#ifndef _WIN32  // folder modes, resource limits, the umask and signals are POSIX
TEST(CliScripting, AFolderThatTakesNoFilesIsRefusedBeforeTheScan) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "folder permissions do not hold for root";
    }
    const TempDir dir;
    const std::string models = dir.file("models/a.mdl", build_model(bone_chain(3))).parent_path().string();
    const fs::path locked = dir.path() / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const CliRun run = run_cli({"scan", models, "--sqlite", (locked / "x.sqlite").string()});
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "korvel-cli: --sqlite " + (locked / "x.sqlite").string() + ": cannot write into " +
                           locked.string() + ": Permission denied\n");
    EXPECT_EQ(run.out, "");
}

TEST(CliScripting, AFailedExportLeavesTheEarlierFileAsItWas) {
    const TempDir dir;
    const std::string model = dir.file("models/chain.mdl", build_model(bone_chain(100))).string();
    const fs::path out = dir.path() / "out";
    const fs::path full = dir.file("out/full.tsv", "earlier\n");

    // The Full Scan Data of a 100-bone chain runs to tens of kilobytes; files
    // of this process may grow to a few kilobytes only, and the write fails.
    const CliRun run = run_cli({"scan", model, "--full-tsv", full.string()}, "trap '' XFSZ; ulimit -f 16;");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "korvel-cli: --full-tsv " + full.string() + ": File too large\n");
    EXPECT_EQ(file_text(full), "earlier\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);  // no staging file left

    const CliRun unlimited = run_cli({"scan", model, "--full-tsv", full.string()});
    EXPECT_EQ(unlimited.exit_code, 0) << unlimited.err;
    EXPECT_GT(fs::file_size(full), 16u * 1024u);
}

// Every export is the user's file: the SQLite database, copied from the
// private scan cache, gets the same mode as a TSV written beside it, the mode
// of any new file under the user's umask.
TEST(CliScripting, ExportsGetTheModeOfTheUsersNewFiles) {
    const std::pair<std::string, fs::perms> cases[] = {
        {"022", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read},
        {"077", fs::perms::owner_read | fs::perms::owner_write},
    };
    for (const auto& [mask, expected] : cases) {
        const TempDir dir;
        const std::string model = dir.file("models/chain.mdl", build_model(bone_chain(3))).string();
        const fs::path out = dir.path() / "out";
        fs::create_directory(out);
        const CliRun run = run_cli(
            {"scan", model, "--sqlite", (out / "full.sqlite").string(), "--full-tsv", (out / "full.tsv").string()},
            "umask " + mask + ";");
        ASSERT_EQ(run.exit_code, 0) << run.err;
        for (const char* name : {"full.sqlite", "full.tsv"}) {
            EXPECT_EQ(fs::status(out / name).permissions() & fs::perms::mask, expected) << name << " umask " << mask;
        }
    }
}

// Starts korvel-cli with its temporary root under `tmp`, its output and
// errors going to files; the child's process id.
pid_t start_cli(const std::vector<std::string>& args, const fs::path& tmp, const fs::path& out, const fs::path& err) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_RUNTIME_DIR", "", 1);
        setenv("TMPDIR", tmp.c_str(), 1);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(KORVEL_CLI_PATH)};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(KORVEL_CLI_PATH, argv.data());
        _exit(127);
    }
    return pid;
}

// The instance folders under a temporary root.
std::vector<fs::path> instance_folders(const fs::path& tmp) {
    std::vector<fs::path> folders;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(tmp / ("korvel-" + std::to_string(getuid())), ec)) {
        folders.push_back(entry.path());
    }
    return folders;
}

TEST(CliScripting, AnInterruptedScanLeavesNoFileAndNoInstanceFolder) {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        const TempDir dir;
        const fs::path models = dir.path() / "models";
        fs::create_directories(models);
        for (const char* name : {"a.mdl", "b.mdl", "c.mdl"}) {
            (void)dir.file("models/" + std::string(name), build_model(bone_chain(3)));
        }
        // The Master is a pipe: the scan waits on it, after its capture is
        // set up and before any model is read, until the signal has come.
        const fs::path master = dir.path() / "master.txt";
        ASSERT_EQ(mkfifo(master.c_str(), 0600), 0);
        const fs::path tmp = dir.path() / "tmp";
        fs::create_directories(tmp);
        const pid_t pid =
            start_cli({"scan", models.string(), "--master", master.string(), "--sqlite",
                       (dir.path() / "out.sqlite").string(), "--full-tsv", (dir.path() / "out.tsv").string()},
                      tmp, dir.path() / "stdout", dir.path() / "stderr");
        ASSERT_GT(pid, 0);
        for (int wait = 0; wait < 1000 && instance_folders(tmp).empty(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(instance_folders(tmp).size(), 1U);
        kill(pid, signal_number);
        const int pipe = open(master.c_str(), O_WRONLY);
        const std::string text = "r { control bone_0 }";
        EXPECT_EQ(write(pipe, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(pipe);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
        EXPECT_EQ(file_text(dir.path() / "stderr"), "korvel-cli: scan cancelled\n");
        EXPECT_EQ(file_text(dir.path() / "stdout"), "");
        EXPECT_FALSE(fs::exists(dir.path() / "out.sqlite"));
        EXPECT_FALSE(fs::exists(dir.path() / "out.tsv"));
        EXPECT_TRUE(instance_folders(tmp).empty());
    }
}
#endif

}  // namespace
}  // namespace korvel::cli
