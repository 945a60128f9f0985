// Instance folders, their locks and the cleanup of stale ones, including
// other instances that are real processes (alive, or killed mid-run).

#include "capture/temp_storage.h"
#include "support/model_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace korvel::capture {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Points the per-user temporary folder at a fresh folder for one test.
class TempStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* previous = std::getenv("TMPDIR")) {
            previous_ = previous;
        }
        ::setenv("TMPDIR", temp_.path().c_str(), 1);
    }
    void TearDown() override {
        if (previous_) {
            ::setenv("TMPDIR", previous_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    TempDir temp_;
    std::optional<std::string> previous_;
};

bool wait_for(const fs::path& path) {
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(path)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Another instance in a child process: acquires its lock, writes a cache,
// says it is ready, then runs until told to stop (or is killed).
pid_t start_other_instance(const std::string& id, const fs::path& ready, const fs::path& stop) {
    const pid_t child = ::fork();
    if (child == 0) {
        InstanceLock lock(id);
        lock.acquire();
        std::ofstream(scan_cache_path(id, "cafebabecafebabe")) << "cache";
        std::ofstream(ready) << "ready";
        for (int i = 0; i < 1000 && !fs::exists(stop); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::_exit(0);
    }
    return child;
}

TEST(Identifiers, AreSixteenLowerHexDigitsOfAVersionFourUuid) {
    for (const std::string& id : {new_instance_id(), new_scan_id()}) {
        ASSERT_EQ(id.size(), 16u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        EXPECT_EQ(id[12], '4') << id;
    }
    EXPECT_NE(new_scan_id(), new_scan_id());
}

TEST_F(TempStorageTest, PathsLieUnderTheKorvelFolderOfTheTemporaryFolder) {
    EXPECT_EQ(scanner_temp_root(), temp_.path() / "Korvel");
    EXPECT_EQ(instance_dir("0123456789abcdef"), temp_.path() / "Korvel" / "0123456789abcdef");
    EXPECT_EQ(scan_cache_path("0123456789abcdef", "fedcba9876543210"),
              temp_.path() / "Korvel" / "0123456789abcdef" / "fedcba9876543210.sqlite");
    EXPECT_FALSE(fs::exists(scanner_temp_root()));
}

TEST_F(TempStorageTest, AcquireCreatesTheFolderAndAnEmptyLockFileAndReleaseIsIdempotent) {
    InstanceLock lock("aaaaaaaaaaaaaaaa");
    lock.acquire();
    EXPECT_TRUE(lock.held());
    ASSERT_TRUE(fs::is_regular_file(lock.dir_path / "instance.lock"));
    EXPECT_EQ(fs::file_size(lock.dir_path / "instance.lock"), 0u);
    lock.release();
    EXPECT_FALSE(lock.held());
    lock.release();
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(fs::exists(lock.dir_path / "instance.lock"));
}

TEST_F(TempStorageTest, AcquireReportsAnUnwritableTemporaryFolder) {
    const fs::path blocker = temp_.path() / "Korvel";
    std::ofstream(blocker) << "a file where the root folder should be";
    InstanceLock lock("bbbbbbbbbbbbbbbb");
    EXPECT_ANY_THROW(lock.acquire());
    EXPECT_FALSE(lock.held());
}

TEST_F(TempStorageTest, CleanupKeepsLiveInstancesAndRemovesStaleOnes) {
    InstanceLock current("1111111111111111");
    current.acquire();
    InstanceLock live("2222222222222222");
    live.acquire();
    std::ofstream(scan_cache_path(live.instance_id, "00")) << "x";

    InstanceLock released("3333333333333333");
    released.acquire();
    std::ofstream(scan_cache_path(released.instance_id, "00")) << "x";
    released.release();

    fs::create_directories(instance_dir("4444444444444444") / "nested");  // never took a lock
    std::ofstream(scanner_temp_root() / "loose.txt") << "files in the root stay";

    cleanup_stale_instances(current.instance_id);

    EXPECT_TRUE(fs::exists(current.dir_path / "instance.lock"));
    EXPECT_TRUE(fs::exists(live.dir_path / "instance.lock"));
    EXPECT_TRUE(fs::exists(scan_cache_path(live.instance_id, "00")));
    EXPECT_FALSE(fs::exists(released.dir_path));
    EXPECT_FALSE(fs::exists(instance_dir("4444444444444444")));
    EXPECT_TRUE(fs::exists(scanner_temp_root() / "loose.txt"));
}

TEST_F(TempStorageTest, CleanupWithoutARootDoesNothing) {
    cleanup_stale_instances("1111111111111111");
    EXPECT_FALSE(fs::exists(scanner_temp_root()));
}

TEST_F(TempStorageTest, ASecondProcessCleanupLeavesTheRunningFirstInstanceIntact) {
    const std::string other = "abcdefabcdef0001";
    const fs::path ready = temp_.path() / "ready";
    const fs::path stop = temp_.path() / "stop";
    const pid_t child = start_other_instance(other, ready, stop);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(wait_for(ready));

    InstanceLock mine(new_instance_id());
    cleanup_stale_instances(mine.instance_id);
    mine.acquire();

    EXPECT_TRUE(fs::exists(instance_dir(other) / "instance.lock"));
    EXPECT_TRUE(fs::exists(scan_cache_path(other, "cafebabecafebabe")));

    std::ofstream(stop) << "stop";
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(TempStorageTest, AKilledInstanceFolderIsRemovedByTheNextCleanup) {
    const std::string other = "abcdefabcdef0002";
    const fs::path ready = temp_.path() / "ready";
    const pid_t child = start_other_instance(other, ready, temp_.path() / "never");
    ASSERT_GT(child, 0);
    ASSERT_TRUE(wait_for(ready));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(fs::exists(scan_cache_path(other, "cafebabecafebabe")));

    cleanup_stale_instances(new_instance_id());

    EXPECT_FALSE(fs::exists(instance_dir(other)));
}

TEST_F(TempStorageTest, CacheAndInstanceRemovalIgnoreWhatIsAlreadyGone) {
    InstanceLock lock("5555555555555555");
    lock.acquire();
    const fs::path cache = scan_cache_path(lock.instance_id, "01");
    std::ofstream(cache) << "x";
    cleanup_cache(cache);
    EXPECT_FALSE(fs::exists(cache));
    cleanup_cache(cache);

    remove_instance(lock);
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(fs::exists(lock.dir_path));
    remove_instance(lock);
}

}  // namespace
}  // namespace korvel::capture
