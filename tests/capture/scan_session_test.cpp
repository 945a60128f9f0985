// A scan with its capture as both faces run it: the cache it leaves, what a
// failure is called, a stop, and an instance that cannot start.

#include "capture/scan_session.h"

#include "capture/sqlite_db.h"
#include "scan/fixtures.h"
#include "support/model_builder.h"
#include "support/scoped_variable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace korvel::capture {
namespace {

namespace fs = std::filesystem;
using testing::ScopedVariable;
using testing::TempDir;

// Reads through a connection of its own, so the answer is what the session left in the file. A
// missing row gives an empty string, which matches neither "complete" nor "in_progress", so the
// caller's check fails.
std::string scan_status(const fs::path& cache) {
    Database db(cache, false);
    Statement status = db.prepare("SELECT value FROM metadata WHERE key = 'scan_status'");
    return status.step() ? status.text(0) : std::string();
}

std::vector<std::string> relative_paths(const fs::path& cache) {
    Database db(cache, false);
    // Without ORDER BY SQLite promises no row order, and the caller compares the whole vector.
    Statement rows = db.prepare("SELECT relative_path FROM models ORDER BY model_id");
    std::vector<std::string> paths;
    while (rows.step()) {
        paths.push_back(rows.text(0));
    }
    return paths;
}

// Looks at the folder itself, not its subfolders, and throws if the folder is missing. A side file
// such as x.sqlite-wal has the extension ".sqlite-wal" and is not counted. The order of the result
// is unspecified, so callers use its size or treat each entry alike.
std::vector<fs::path> caches_in(const fs::path& folder) {
    std::vector<fs::path> caches;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".sqlite") {
            caches.push_back(entry.path());
        }
    }
    return caches;
}

// Two models in a folder, and the temporary folder pointed at the test's own.
class ScanSessionTest : public ::testing::Test {
protected:
    // One model lies in a subfolder, so a count of 2 shows that the scan descends.
    ScanSessionTest() {
        testing::ModelSpec blueprint;
        blueprint.bones = {scan::fixtures::bone("root"), scan::fixtures::bone("jaw", 0)};
        (void)temp_.file("models/a.mdl", testing::build_model(blueprint));
        (void)temp_.file("models/sub/b.mdl", testing::build_model(blueprint));
    }

    [[nodiscard]] fs::path models() const { return temp_.path() / "models"; }
    // The lambda holds a pointer to the fixture, so it must not outlive the test. Tests look in
    // the folder of this same instance_ to find what the session wrote.
    [[nodiscard]] InstanceSource source() {
        return [this]() -> InstanceLock& { return instance_.get(); };
    }

    // The order of these members matters: tmpdir_ reads temp_.path() when it is built. Destruction
    // runs backwards, so instance_ goes while TMPDIR still names the test's folder, and temp_ goes
    // last.
    TempDir temp_;
    ScopedVariable tmpdir_{"TMPDIR", temp_.path().string()};
    // An absolute XDG_RUNTIME_DIR would win over TMPDIR and put the instance outside the test's
    // folder.
    ScopedVariable runtime_{"XDG_RUNTIME_DIR", std::nullopt};
    TransientInstance instance_;
};

TEST_F(ScanSessionTest, AFinishedScanLeavesACompleteCacheInItsInstanceFolder) {
    const ScanOutcome outcome = run_scan_session({models(), std::nullopt, true}, source(), {});
    // ASSERT, not EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(outcome.report);
    EXPECT_EQ(outcome.report->models_found, 2);
    EXPECT_FALSE(outcome.stopped || outcome.failure || outcome.capture_failure_reason);
    ASSERT_TRUE(outcome.cache_path);
    EXPECT_EQ(outcome.cache_path->parent_path(), instance_.get().dir_path);
    EXPECT_EQ(scan_status(*outcome.cache_path), "complete");
    // Paths are stored relative to the scanned folder, hence "a.mdl" and not "models/a.mdl".
    EXPECT_EQ(relative_paths(*outcome.cache_path), (std::vector<std::string>{"a.mdl", "sub/b.mdl"}));

    // Without an instance the scan is not captured, and nothing says why.
    const ScanOutcome plain = run_scan_session({models(), std::nullopt, true}, InstanceSource{}, {});
    ASSERT_TRUE(plain.report);
    EXPECT_EQ(plain.report->models_found, 2);
    EXPECT_FALSE(plain.cache_path || plain.capture_failure_reason);
}

TEST_F(ScanSessionTest, AnInstanceThatCannotStartLeavesTheScanWithoutCapture) {
    // The exception must not end the scan: the report still comes, and the exception's text
    // follows a fixed prefix in the capture reason. An empty InstanceSource, by contrast, gives no
    // reason.
    const InstanceSource refused = []() -> InstanceLock& { throw std::runtime_error("no room"); };
    const ScanOutcome outcome = run_scan_session({models(), std::nullopt, true}, refused, {});
    ASSERT_TRUE(outcome.report);
    EXPECT_EQ(outcome.report->models_found, 2);
    EXPECT_FALSE(outcome.cache_path);
    EXPECT_EQ(outcome.capture_failure_reason, "structured capture unavailable: no room");
}

TEST_F(ScanSessionTest, AStopBetweenModelsDeletesTheCache) {
    common::StopRequest stop;
    // The request is made before the session starts, so the result depends on no thread or timing.
    stop.request();
    const ScanOutcome outcome = run_scan_session({models(), std::nullopt, true}, source(), {}, &stop);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(outcome.report || outcome.failure || outcome.cache_path);
    // The folder itself is searched, since an empty outcome.cache_path alone would not show that
    // the file was deleted.
    EXPECT_TRUE(caches_in(instance_.get().dir_path).empty());
}

TEST_F(ScanSessionTest, AFailedScanGivesItsKindAndLeavesItsCacheUnfinished) {
    const fs::path broken = temp_.file("broken.txt", "root {\n {");
    // In UTF-8 the byte e9 starts a three-byte sequence, but a space follows it, so the text
    // cannot be decoded.
    const fs::path not_utf8 = temp_.file("latin1.txt", "r { control caf\xe9 }");
    const fs::path absent = temp_.path() / "none.txt";
    const struct {
        ScanRequest request;
        ScanFailureKind kind;
        // Also the trace label. When empty, the detail is not compared, as in the decode case.
        std::string detail;
    } cases[] = {
        {{temp_.path() / "nothing", std::nullopt, true},
         ScanFailureKind::invalid_target,
         (temp_.path() / "nothing").string() + " is not a file or directory"},
        {{models(), broken, true}, ScanFailureKind::master_parse, "line 2: expected a key, found '{'"},
        {{models(), absent, true}, ScanFailureKind::master_unreadable, "No such file or directory"},
        {{models(), not_utf8, true}, ScanFailureKind::master_decode, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        // All cases share one instance, so unfinished caches pile up: the fourth case starts with
        // 3 and must end with 4. Only the difference tells what this run left.
        const std::vector<fs::path> before = caches_in(instance_.get().dir_path);
        const ScanOutcome outcome = run_scan_session(c.request, source(), {});
        // The outcome names no cache even though the file stays on disk, so the checks below have
        // to find it by listing the folder.
        EXPECT_FALSE(outcome.report || outcome.stopped || outcome.cache_path);
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->kind, c.kind);
        if (!c.detail.empty()) {
            EXPECT_EQ(outcome.failure->detail, c.detail);
        }
        const std::vector<fs::path> after = caches_in(instance_.get().dir_path);
        ASSERT_EQ(after.size(), before.size() + 1);
        for (const fs::path& cache : after) {
            // Covers the caches of earlier cases too, so a later session may neither finish nor
            // alter them.
            EXPECT_EQ(scan_status(cache), "in_progress") << cache;
        }
    }
}

// Which error is whose: a file-system error is the Master's when it names the
// Master or nothing, any other system error whenever a Master is given.
TEST(ScanFailure, EachErrorHasItsKindDetailAndPath) {
    const fs::path master = "m.txt";
    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
    const std::string denied_text = denied.message();
    // current_scan_failure takes no exception argument, so it has to be called inside the handler,
    // while the exception is still being handled. The catch-all also lets the thrown int reach it.
    const auto failure_of = [](const auto& raise, const std::optional<fs::path>& given) {
        try {
            raise();
        } catch (...) {
            return current_scan_failure(given);
        }
        // Reached only if raise() does not throw.
        return ScanFailure{};
    };
    const struct {
        std::string name;
        std::function<void()> raise;
        std::optional<fs::path> master;
        ScanFailureKind kind;
        std::string detail;
        // Three states: nullopt for an error that carries no path, an empty path for a file-system
        // error that names nothing, and otherwise the path named. filesystem_error is itself a
        // system_error, so the two must be told apart for this to hold.
        std::optional<fs::path> error_path;
    } cases[] = {
        {"fs error naming the Master", [&] { throw fs::filesystem_error("x", master, denied); }, master,
         ScanFailureKind::master_unreadable, denied_text, master},
        {"fs error naming nothing", [&] { throw fs::filesystem_error("x", denied); }, master,
         ScanFailureKind::master_unreadable, denied_text, fs::path()},
        {"fs error naming a folder", [&] { throw fs::filesystem_error("x", "models", denied); }, master,
         ScanFailureKind::target_unreadable, denied_text, fs::path("models")},
        {"fs error without a Master", [&] { throw fs::filesystem_error("x", denied); }, std::nullopt,
         ScanFailureKind::target_unreadable, denied_text, fs::path()},
        {"system error with a Master", [&] { throw std::system_error(denied); }, master,
         ScanFailureKind::master_unreadable, denied_text, std::nullopt},
        {"system error without a Master", [&] { throw std::system_error(denied); }, std::nullopt,
         ScanFailureKind::target_unreadable, denied_text, std::nullopt},
        {"other exception", [] { throw std::logic_error("odd"); }, master, ScanFailureKind::unexpected, "odd",
         std::nullopt},
        {"not an exception", [] { throw 7; }, master, ScanFailureKind::unexpected, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScanFailure failure = failure_of(c.raise, c.master);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.detail, c.detail);
        EXPECT_EQ(failure.error_path, c.error_path);
    }
}

}  // namespace
}  // namespace korvel::capture
