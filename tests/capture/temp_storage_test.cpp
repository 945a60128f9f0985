// Instance folders, their locks and the cleanup of stale ones, including
// other instances that are real processes (alive, or killed mid-run).

#include "capture/temp_storage.h"
#include "support/model_builder.h"
#include "support/platform_facts.h"
#include "support/scoped_variable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace korvel::capture {
namespace {

namespace fs = std::filesystem;
using testing::ScopedVariable;
using testing::TempDir;

// Points the temporary folder at a fresh folder for one test, with no
// runtime folder.
class TempStorageTest : public ::testing::Test {
protected:
#ifdef _WIN32
    // Worked out here independently of scanner_temp_root(), so that comparing the two means
    // something.
    [[nodiscard]] fs::path root() const { return temp_.path() / "Korvel"; }

    // Declared first because the variables below take their value from its path.
    TempDir temp_;
    ScopedVariable tmp_{"TMP", temp_.path().string()};
    ScopedVariable temp_variable_{"TEMP", temp_.path().string()};
#else
    // The effective user id keeps users apart in a shared temporary folder: id 1000 gives
    // "korvel-1000".
    [[nodiscard]] fs::path root() const { return temp_.path() / ("korvel-" + std::to_string(::geteuid())); }

    TempDir temp_;
    // Needs temp_ to be built already, and is restored before temp_ is destroyed.
    ScopedVariable tmpdir_{"TMPDIR", temp_.path().string()};
    ScopedVariable runtime_{"XDG_RUNTIME_DIR", std::nullopt};
#endif
};

#ifndef _WIN32  // modes and forked instances are POSIX
// symlink_status describes a link itself, not its target. The mask keeps the set-id and sticky
// bits as well, so equality with owner_all means exactly mode 0700.
fs::perms permissions(const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::mask; }

// Gives up after 500 waits of 10 ms, about five seconds, so a child that never gets ready fails
// the test instead of hanging it.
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
    // The child takes the lock itself, so the lock belongs to its process. It must not return into
    // the test program, so it leaves through _exit, which runs no destructors and thus leaves its
    // folder behind.
    if (child == 0) {
        InstanceLock lock(id);
        lock.acquire();
        std::ofstream(scan_cache_path(id, "cafebabecafebabe")) << "cache";
        // Written last: a parent that sees this file can count on the lock being held and the
        // cache being there.
        std::ofstream(ready) << "ready";
        // At most 1000 waits of 10 ms, about ten seconds, so a child whose parent gave up still
        // ends by itself.
        for (int i = 0; i < 1000 && !fs::exists(stop); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::_exit(0);
    }
    return child;
}
#endif

TEST(Identifiers, AreSixteenLowerHexDigitsOfAVersionFourUuid) {
    for (const std::string& id : {new_instance_id(), new_scan_id()}) {
        ASSERT_EQ(id.size(), 16u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        // A UUID's version digit opens its third group, after 8 + 4 digits, so it has index 12
        // once the hyphens are gone.
        EXPECT_EQ(id[12], '4') << id;
    }
    EXPECT_NE(new_scan_id(), new_scan_id());
}

TEST_F(TempStorageTest, PathsLieUnderThisUsersFolderOfTheTemporaryFolder) {
    EXPECT_EQ(scanner_temp_root(), root());
    EXPECT_EQ(instance_dir("0123456789abcdef"), root() / "0123456789abcdef");
    EXPECT_EQ(scan_cache_path("0123456789abcdef", "fedcba9876543210"),
              root() / "0123456789abcdef" / "fedcba9876543210.sqlite");
    // Asking for paths must create nothing; folders appear only with acquire().
    EXPECT_FALSE(fs::exists(scanner_temp_root()));
}

#ifndef _WIN32  // the runtime folder is a Linux desktop's
TEST_F(TempStorageTest, TheRuntimeFolderWinsWhenItIsAnAbsolutePath) {
    {
        // TMPDIR is still set here, so this shows which of the two wins. The folder below it is
        // plain "korvel", without a user id.
        const ScopedVariable runtime("XDG_RUNTIME_DIR", (temp_.path() / "run").string());
        EXPECT_EQ(scanner_temp_root(), temp_.path() / "run" / "korvel");
    }
    // A relative value is ignored, and the root falls back to the one under TMPDIR.
    const ScopedVariable relative("XDG_RUNTIME_DIR", "run");
    EXPECT_EQ(scanner_temp_root(), root());
}
#endif

TEST_F(TempStorageTest, AcquireCreatesPrivateFoldersAndAnEmptyPrivateLockFileAndReleaseIsIdempotent) {
    InstanceLock lock("aaaaaaaaaaaaaaaa");
    lock.acquire();
    EXPECT_TRUE(lock.held());
    ASSERT_TRUE(fs::is_regular_file(lock.dir_path / "instance.lock"));
    EXPECT_EQ(fs::file_size(lock.dir_path / "instance.lock"), 0u);
#ifndef _WIN32  // Windows keeps the user's temporary folder private itself
    // Exact equality, so any group or other bit fails: 0700 for both folders, 0600 for the lock
    // file.
    EXPECT_EQ(permissions(root()), fs::perms::owner_all);
    EXPECT_EQ(permissions(lock.dir_path), fs::perms::owner_all);
    EXPECT_EQ(permissions(lock.dir_path / "instance.lock"), fs::perms::owner_read | fs::perms::owner_write);
#endif
    lock.release();
    EXPECT_FALSE(lock.held());
    lock.release();
    EXPECT_FALSE(lock.held());
    // Releasing gives up the lock but deletes nothing. The folder stays until remove_instance or
    // another instance's cleanup takes it.
    EXPECT_TRUE(fs::exists(lock.dir_path / "instance.lock"));
}

#ifndef _WIN32  // links and owners as Linux has them
// A root that another user could have planted: a link to a folder, a file,
// or a folder of someone else's. Each is refused with the system's text.
TEST_F(TempStorageTest, AcquireRefusesARootThatIsNotThisUsersOwnFolder) {
    const fs::path elsewhere = temp_.path() / "elsewhere";
    fs::create_directories(elsewhere);
    struct Case {
        std::string name;
        std::function<void()> plant;
        std::string reason;
    };
    // The reasons are the system's texts for ELOOP, ENOTDIR and EACCES, so they depend on the C
    // library's wording.
    const std::vector<Case> cases = {
        {"link", [&] { fs::create_directory_symlink(elsewhere, root()); }, "Too many levels of symbolic links"},
        {"file", [&] { std::ofstream(root()) << "a file where the root should be"; }, "Not a directory"},
        {"other owner",
         [&] {
             fs::create_directory(root());
             // A failed ASSERT inside the lambda returns from the lambda only; the loop would go
             // on to acquire().
             ASSERT_EQ(::chown(root().c_str(), 4242, 4242), 0);
         },
         "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name == "other owner" && ::geteuid() != 0) {
            continue;  // only root can hand a folder to another user
        }
        c.plant();
        InstanceLock lock("bbbbbbbbbbbbbbbb");
        try {
            lock.acquire();
            ADD_FAILURE() << "acquired";
        } catch (const std::system_error& error) {
            // The message is the root's path, a colon and the system's text, so the user learns
            // which folder was refused.
            EXPECT_EQ(std::string(error.what()), root().string() + ": " + c.reason);
        }
        EXPECT_FALSE(lock.held());
        // In the link case this shows that nothing was created through the link before the
        // refusal.
        EXPECT_TRUE(fs::is_empty(elsewhere));
        // Frees the name for the next case. For a link, remove() deletes the link and not its
        // target; a folder must be empty, or this throws.
        fs::remove(root());
    }
}
#endif

// A link planted in the root, or inside a stale folder, leads cleanup nowhere.
TEST_F(TempStorageTest, CleanupNeverFollowsALinkOutOfTheRoot) {
    if (!testing::symbolic_links_available()) {
        GTEST_SKIP() << "no symbolic links here";
    }
    const fs::path victim = temp_.path() / "victim";
    fs::create_directories(victim / "sub");
    std::ofstream(victim / "sub" / "keep.txt") << "not the program's";
    InstanceLock current("1111111111111111");
    // Also creates the root, which the links and folders below need.
    current.acquire();
    // The link bears a name like an instance folder's, so cleanup meets it where it looks for
    // stale instances.
    fs::create_directory_symlink(victim, instance_dir("2222222222222222"));
    fs::create_directories(instance_dir("3333333333333333"));
    fs::create_directory_symlink(victim, instance_dir("3333333333333333") / "link");
    std::ofstream(instance_dir("3333333333333333") / "old.sqlite") << "x";

    cleanup_stale_instances(current.instance_id);

    EXPECT_TRUE(fs::exists(victim / "sub" / "keep.txt"));
    // A link directly in the root is left as it is, while one inside a stale folder goes with that
    // folder, its target untouched.
    EXPECT_TRUE(fs::is_symlink(instance_dir("2222222222222222")));
    // symlink_status does not follow links, so even a dangling link left under this name would
    // count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(instance_dir("3333333333333333"))));
    EXPECT_TRUE(fs::exists(current.dir_path / "instance.lock"));
}

// The whole root a link: cleanup does nothing at all.
TEST_F(TempStorageTest, CleanupOfARootThatIsALinkDeletesNothing) {
    if (!testing::symbolic_links_available()) {
        GTEST_SKIP() << "no symbolic links here";
    }
    const fs::path victim = temp_.path() / "victim";
    // With the link in place, "a" sits where an instance folder would, so a cleanup that followed
    // the root would find something to delete.
    fs::create_directories(victim / "a" / "b");
    std::ofstream(victim / "a" / "b" / "keep.txt") << "not the program's";
    fs::create_directory_symlink(victim, root());

    cleanup_stale_instances("1111111111111111");

    EXPECT_TRUE(fs::exists(victim / "a" / "b" / "keep.txt"));
}

// Only a held lock keeps a folder: one whose lock file cannot be opened goes.
TEST_F(TempStorageTest, CleanupRemovesAFolderWhoseLockFileCannotBeOpened) {
    if (!testing::symbolic_links_available()) {
        GTEST_SKIP() << "no symbolic links here";
    }
    fs::create_directories(root());
    fs::create_directories(instance_dir("4444444444444444"));
    // The name exists but its target does not, so there is no lock file here that anyone could be
    // holding.
    fs::create_symlink("/nonexistent-target", instance_dir("4444444444444444") / "instance.lock");

    cleanup_stale_instances("1111111111111111");

    EXPECT_FALSE(fs::exists(fs::symlink_status(instance_dir("4444444444444444"))));
}

TEST_F(TempStorageTest, CleanupKeepsLiveInstancesAndRemovesStaleOnes) {
    InstanceLock current("1111111111111111");
    current.acquire();
    InstanceLock live("2222222222222222");
    // Held by the same process that runs the cleanup, and it must still count as held. POSIX
    // record locks alone would not show this, as they do not conflict within one process.
    live.acquire();
    std::ofstream(scan_cache_path(live.instance_id, "00")) << "x";

    InstanceLock released("3333333333333333");
    released.acquire();
    std::ofstream(scan_cache_path(released.instance_id, "00")) << "x";
    // Leaves the folder, its lock file and the cache in place, like an instance that ended without
    // removing them.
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
    // No root exists yet: the call must neither throw nor create one.
    cleanup_stale_instances("1111111111111111");
    EXPECT_FALSE(fs::exists(scanner_temp_root()));
}

#ifndef _WIN32  // other instances as forked processes
TEST_F(TempStorageTest, ASecondProcessCleanupLeavesTheRunningFirstInstanceIntact) {
    const std::string other = "abcdefabcdef0001";
    const fs::path ready = temp_.path() / "ready";
    const fs::path stop = temp_.path() / "stop";
    // Forked before this process creates any lock, so the child inherits none.
    const pid_t child = start_other_instance(other, ready, stop);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(wait_for(ready));

    InstanceLock mine(new_instance_id());
    // Cleanup runs before this instance has its own lock or folder, so the id passed in names
    // nothing on disk yet.
    cleanup_stale_instances(mine.instance_id);
    mine.acquire();

    EXPECT_TRUE(fs::exists(instance_dir(other) / "instance.lock"));
    EXPECT_TRUE(fs::exists(scan_cache_path(other, "cafebabecafebabe")));

    std::ofstream(stop) << "stop";
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit status 0 shows that the child ran to its own end, so it was alive during the cleanup
    // and did not die of a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(TempStorageTest, AKilledInstanceFolderIsRemovedByTheNextCleanup) {
    const std::string other = "abcdefabcdef0002";
    const fs::path ready = temp_.path() / "ready";
    // Nobody creates the "never" file, so the child is still waiting in its loop, lock held, when
    // it is killed.
    const pid_t child = start_other_instance(other, ready, temp_.path() / "never");
    ASSERT_GT(child, 0);
    ASSERT_TRUE(wait_for(ready));
    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting matters beyond reaping the child: the system drops a process's locks as it dies, and
    // only after waitpid is that certain. A cleanup run earlier could still find the lock held.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Shows that the killed child left its files behind, so their absence below is the cleanup's
    // work.
    ASSERT_TRUE(fs::exists(scan_cache_path(other, "cafebabecafebabe")));

    cleanup_stale_instances(new_instance_id());

    EXPECT_FALSE(fs::exists(instance_dir(other)));
}
#endif

TEST_F(TempStorageTest, CacheAndInstanceRemovalIgnoreWhatIsAlreadyGone) {
    InstanceLock lock("5555555555555555");
    lock.acquire();
    const fs::path cache = scan_cache_path(lock.instance_id, "01");
    std::ofstream(cache) << "x";
    cleanup_cache(cache);
    EXPECT_FALSE(fs::exists(cache));
    // The file is already gone, and a second call must pass without an error.
    cleanup_cache(cache);

    // Takes an instance whose lock is still held, releases it and deletes the folder with its lock
    // file. The object stays usable: dir_path is read afterwards.
    remove_instance(lock);
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(fs::exists(lock.dir_path));
    // Now there is neither a lock nor a folder, and the call must still not throw.
    remove_instance(lock);
}

}  // namespace
}  // namespace korvel::capture
