// Preparing a finished scan cache (transforms of sound and broken
// hierarchies, indexes, validation) and publishing it.

#include "capture/export_preparation.h"
#include "capture/cache_schema.h"
#include "capture/scan_cache.h"
#include "capture/sqlite_db.h"
#include "support/model_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <cmath>
#include <csignal>
#include <fstream>
#include <iterator>

namespace korvel::capture {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::TempDir;

// Binary mode keeps the bytes as they are on disk, with no translation of line ends on Windows. A
// file that cannot be opened reads as an empty string.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take every byte, white space included, up to the end of the stream.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opens a connection of its own for one lookup, so a test can read the state while its fixture's
// connection is closed. A key with no row gives nullopt.
std::optional<std::string> metadata(const fs::path& cache, std::string_view key) {
    Database db(cache, false);
    Statement query = db.prepare("SELECT value FROM metadata WHERE key = ?");
    query.bind(1, key);
    return query.step() ? query.optional_text(0) : std::nullopt;
}

// A started cache whose rows a test adds directly, as capture would.
class CacheFixture {
public:
    // begin() and finish() with no model in between leave the scan marked complete, which
    // preparation demands. The cache object is closed before the fixture opens its own connection
    // for adding rows.
    explicit CacheFixture(const TempDir& temp) : path(temp.path() / "scan.sqlite") {
        ScanCache cache(path);
        cache.begin("1.0.2", "0123456789abcdef", false);
        cache.finish();
        cache.close();
        db.emplace(path, false);
    }

    // Adds model 7, say, as "m7.mdl". With `with_status` false the model gets no status rows,
    // which the coverage check of the preparation refuses.
    void model(std::int64_t model_id, bool with_status = true) {
        db->prepare("INSERT INTO models VALUES (?, ?, 49, 'ok', NULL)")
            .bind(1, model_id)
            .bind(2, "m" + std::to_string(model_id) + ".mdl")
            .run();
        if (with_status) {
            // One status row for each entity family, all "ok", as a model that was read in full
            // would have.
            for (const char* family : {"bones", "flex_ui_controls", "raw_flex_controllers", "attachments"}) {
                db->prepare("INSERT INTO model_entity_status VALUES (?, ?, 'ok', NULL)")
                    .bind(1, model_id)
                    .bind(2, std::string_view(family))
                    .run();
            }
        }
    }

    // The model-space columns are left out and so stay NULL, and the status is "not_prepared": the
    // state the transform pass starts from. The parent index is written as given, so a test can
    // build broken hierarchies. The default quaternion is the identity, with w last.
    void bone(std::int64_t model_id, std::int64_t index, std::int64_t parent, mdl::Vec3 pos = {0, 0, 0},
              mdl::Quat quat = {0, 0, 0, 1}) {
        db->prepare(
              "INSERT INTO bones (model_id, bone_index, name, parent_index, local_pos_x, local_pos_y, "
              "local_pos_z, local_quat_x, local_quat_y, local_quat_z, local_quat_w, transform_status) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'not_prepared')")
            .bind(1, model_id)
            .bind(2, index)
            .bind(3, "bone" + std::to_string(index))
            .bind(4, parent)
            .bind(5, pos[0])
            .bind(6, pos[1])
            .bind(7, pos[2])
            .bind(8, quat[0])
            .bind(9, quat[1])
            .bind(10, quat[2])
            .bind(11, quat[3])
            .run();
    }

    // `local` is a matrix of three rows and four columns, row by row, so entries 3, 7 and 11 hold
    // the position. The bone index is not checked here and may name a bone that does not exist.
    void attachment(std::int64_t model_id, std::int64_t index, std::int64_t bone_index,
                    const std::array<double, 12>& local) {
        Statement insert = db->prepare(
            "INSERT INTO attachments (model_id, attachment_index, name, flags_raw, bone_index, local_m00, local_m01, "
            "local_m02, local_m03, local_m10, local_m11, local_m12, local_m13, local_m20, local_m21, local_m22, "
            "local_m23, transform_status) VALUES (?, ?, 'att', 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "'not_prepared')");
        insert.bind(1, model_id).bind(2, index).bind(3, bone_index);
        // Parameters 1 to 3 are bound above, so entry i goes to parameter 4 + i: m00 to the 4th
        // and m23 to the 15th.
        for (int i = 0; i < 12; ++i) {
            insert.bind(4 + i, local[static_cast<std::size_t>(i)]);
        }
        insert.run();
    }

    // Sorted by bone index, so that the expected list of a test reads in the order of the bones
    // and not of the inserts.
    [[nodiscard]] std::vector<std::string> bone_statuses(std::int64_t model_id) {
        return texts("SELECT transform_status FROM bones WHERE model_id = ? ORDER BY bone_index", model_id);
    }
    [[nodiscard]] std::vector<std::string> attachment_statuses(std::int64_t model_id) {
        return texts("SELECT transform_status FROM attachments WHERE model_id = ? ORDER BY attachment_index", model_id);
    }
    // The twelve entries come in the order attachment() takes them. A matrix that is not set gives
    // twelve empty values, while an attachment that is not in the table gives an empty list.
    [[nodiscard]] std::vector<std::optional<double>> attachment_model(std::int64_t model_id, std::int64_t index) {
        Statement query = db->prepare(
            "SELECT model_m00, model_m01, model_m02, model_m03, model_m10, model_m11, model_m12, model_m13, "
            "model_m20, model_m21, model_m22, model_m23 FROM attachments WHERE model_id = ? AND "
            "attachment_index = ?");
        query.bind(1, model_id).bind(2, index);
        std::vector<std::optional<double>> values;
        if (query.step()) {
            for (int i = 0; i < 12; ++i) {
                // Result columns count from 0, unlike the parameters above, which count from 1.
                values.push_back(query.optional_real(i));
            }
        }
        return values;
    }

    // Stays valid while `db` is closed, for handing the file to the functions under test.
    fs::path path;
    // Optional so that a test can close the connection with reset() before the file is prepared or
    // published, and open it again with emplace() to look at the result. The helpers above use it
    // without a check, so it must hold a connection when they are called.
    std::optional<Database> db;

private:
    // `sql` must have one parameter, the model id, and give a text in its first column. No
    // matching row gives an empty list.
    std::vector<std::string> texts(std::string_view sql, std::int64_t model_id) {
        Statement query = db->prepare(sql);
        query.bind(1, model_id);
        std::vector<std::string> out;
        while (query.step()) {
            out.push_back(query.text(0));
        }
        return out;
    }
};

// Runs the pose derivation in memory, without a database. Rows are passed in the order of `links`,
// and the statuses are collected in the order the poses come back, so a case can list them side by
// side.
std::vector<std::string_view> statuses_of(const std::vector<std::pair<std::int64_t, std::int64_t>>& links) {
    std::vector<mdl::PoseBone> rows;
    for (const auto& [index, parent] : links) {
        rows.push_back(mdl::PoseBone{index, parent});
    }
    std::vector<std::string_view> out;
    for (const mdl::BonePose& pose : mdl::derive_bone_poses(rows)) {
        out.push_back(transform_status_text(pose.status));
    }
    return out;
}

TEST(BoneTransforms, BrokenHierarchiesGiveTheirStatusAndTheirDescendantsAncestorInvalid) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::int64_t, std::int64_t>> links;  // (bone index, parent index)
        std::vector<std::string_view> expected;
    };
    // In "chain running into a loop" bones 2 and 3 name each other and are the cycle, while 0 and
    // 1 merely lead into it and count as descendants. In the case of the child listed first, bone
    // 0 hangs on 2 and 2 on the root 1, so one pass in table order could not resolve it.
    const std::vector<Case> cases = {
        {"sound chain", {{0, -1}, {1, 0}, {2, 1}}, {"ok", "ok", "ok"}},
        {"parent beyond the table", {{0, -1}, {1, 7}, {2, 1}}, {"ok", "invalid_parent", "ancestor_invalid"}},
        {"negative parent other than -1", {{0, -2}, {1, 0}}, {"invalid_parent", "ancestor_invalid"}},
        {"self parent", {{0, -1}, {1, 1}, {2, 1}}, {"ok", "self_parent", "ancestor_invalid"}},
        {"two-bone cycle with a child", {{0, 1}, {1, 0}, {2, 0}}, {"cycle", "cycle", "ancestor_invalid"}},
        {"chain running into a loop",
         {{0, 1}, {1, 2}, {2, 3}, {3, 2}},
         {"ancestor_invalid", "ancestor_invalid", "cycle", "cycle"}},
        {"child listed before its parent", {{0, 2}, {1, -1}, {2, 1}}, {"ok", "ok", "ok"}},
        {"no bones", {}, {}},
    };
    // EXPECT_EQ lets the remaining cases run after a mismatch, and `what` names the one that
    // differs.
    for (const Case& c : cases) {
        EXPECT_EQ(statuses_of(c.links), c.expected) << c.what;
    }
}

TEST(PrepareForExport, RefusesACacheWhoseScanDidNotFinish) {
    TempDir temp;
    const fs::path path = temp.path() / "aborted.sqlite";
    // close() without finish() leaves the cache as an interrupted scan would.
    ScanCache cache(path);
    cache.begin("1.0.2", "0123456789abcdef", false);
    cache.close();
    // Caught by hand instead of with EXPECT_THROW, because the message is compared as well as the
    // type.
    try {
        prepare_for_export(path);
        FAIL() << "expected a PreparationError";
    } catch (const PreparationError& error) {
        EXPECT_STREQ(error.what(), "scan is not complete; cannot prepare an in-progress cache");
    }
    // A refusal must not move the cache on: both states are what the scan left.
    EXPECT_EQ(metadata(path, "export_status"), "raw");
    EXPECT_EQ(metadata(path, "scan_status"), "in_progress");
}

TEST(PrepareForExport, AMissingCacheIsAPreparationError) {
    TempDir temp;
    EXPECT_THROW(prepare_for_export(temp.path() / "missing.sqlite"), PreparationError);
    // SQLite can create a missing file on opening it, so the failed call is also checked for
    // leaving an empty database behind.
    EXPECT_FALSE(fs::exists(temp.path() / "missing.sqlite"));
}

TEST(PrepareForExport, WritesTransformsIndexesAndReadyMetadata) {
    TempDir temp;
    CacheFixture fixture(temp);
    fixture.model(0);
    fixture.bone(0, 0, -1, {10, 20, 30});
    fixture.bone(0, 1, 0, {1, 0, 0});
    // Parent 9 is not among this model's bones 0 to 3. Bone 3 hangs on this bone and so inherits
    // the fault.
    fixture.bone(0, 2, 9);
    fixture.bone(0, 3, 2);
    // The position entries are 4, 8 and 12. On bone 0, at (10, 20, 30) with no rotation, they
    // become 14, 28 and 42, and the other entries keep their values.
    const std::array<double, 12> local = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    fixture.attachment(0, 0, 0, local);
    // Three ways to have no usable bone: bone 3 exists but has an invalid ancestor, -1 names no
    // bone, and 4 is one past the last. All of them end as "unavailable_parent".
    fixture.attachment(0, 1, 3, local);
    fixture.attachment(0, 2, -1, local);
    fixture.attachment(0, 3, 4, local);
    fixture.model(1);
    // Model 1 has no bones, yet model 0 has a bone 0. The attachment must not find that one, since
    // bones are looked up within their own model.
    fixture.attachment(1, 0, 0, local);
    fixture.db.reset();

    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    prepare_for_export(fixture.path,
                       [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); });
    fixture.db.emplace(fixture.path, false);

    // One call per model, after it is done, with the total fixed from the start.
    EXPECT_THAT(progress,
                ElementsAre(std::pair<std::int64_t, std::int64_t>{1, 2}, std::pair<std::int64_t, std::int64_t>{2, 2}));
    EXPECT_THAT(fixture.bone_statuses(0), ElementsAre("ok", "ok", "invalid_parent", "ancestor_invalid"));
    EXPECT_THAT(fixture.attachment_statuses(0),
                ElementsAre("ok", "unavailable_parent", "unavailable_parent", "unavailable_parent"));
    EXPECT_THAT(fixture.attachment_statuses(1), ElementsAre("unavailable_parent"));

    // A root with the identity quaternion: the local matrix plus its position.
    EXPECT_THAT(fixture.attachment_model(0, 0),
                ElementsAre(1.0, 2.0, 3.0, 14.0, 5.0, 6.0, 7.0, 28.0, 9.0, 10.0, 11.0, 42.0));
    // Without a usable bone there is no model matrix, so the columns stay NULL and do not hold the
    // local values.
    for (const auto& value : fixture.attachment_model(0, 1)) {
        EXPECT_FALSE(value.has_value());
    }
    {
        // Bone 1 sits at (1, 0, 0) under a root at (10, 20, 30) with no rotation, which gives (11,
        // 20, 30). The enclosing block ends both statements before the connection is closed below.
        Statement bone = fixture.db->prepare(
            "SELECT model_pos_x, model_pos_y, model_pos_z, model_quat_w, transform_reason FROM bones "
            "WHERE model_id = 0 AND bone_index = 1");
        ASSERT_TRUE(bone.step());
        EXPECT_EQ(bone.real(0), 11.0);
        EXPECT_EQ(bone.real(1), 20.0);
        EXPECT_EQ(bone.real(2), 30.0);
        EXPECT_EQ(bone.real(3), 1.0);
        EXPECT_TRUE(bone.is_null(4));

        // The name filter leaves out the indexes SQLite makes itself for unique columns.
        Statement indexes = fixture.db->prepare(
            "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY name");
        std::vector<std::string> names;
        while (indexes.step()) {
            names.push_back(indexes.text(0));
        }
        EXPECT_THAT(names, ElementsAre("idx_att_model_bone", "idx_att_name", "idx_bones_name", "idx_bones_parent",
                                       "idx_flex_name", "idx_models_relpath"));
    }
    fixture.db.reset();
    EXPECT_EQ(metadata(fixture.path, "export_status"), "ready");
    const auto prepared_at = metadata(fixture.path, "export_prepared_at");
    ASSERT_TRUE(prepared_at);
    // Twenty characters is the length of a time to the second in the form YYYY-MM-DDThh:mm:ssZ.
    // The value itself changes from run to run.
    EXPECT_EQ(prepared_at->size(), 20u);
    EXPECT_EQ(prepared_at->back(), 'Z');

    // Preparing again leaves the same result.
    prepare_for_export(fixture.path);
    fixture.db.emplace(fixture.path, false);
    EXPECT_THAT(fixture.bone_statuses(0), ElementsAre("ok", "ok", "invalid_parent", "ancestor_invalid"));
    // The second pass must start from the local values again. Had it built on the first result,
    // the 14 here would be 24.
    EXPECT_THAT(fixture.attachment_model(0, 0),
                ElementsAre(1.0, 2.0, 3.0, 14.0, 5.0, 6.0, 7.0, 28.0, 9.0, 10.0, 11.0, 42.0));
}

TEST(PrepareForExport, AStopBetweenModelsLeavesTheCacheRawAndARetrySucceeds) {
    TempDir temp;
    CacheFixture fixture(temp);
    fixture.model(0);
    fixture.bone(0, 0, -1, {10, 20, 30});
    fixture.model(1);
    fixture.bone(1, 0, -1, {1, 2, 3});
    fixture.db.reset();
    common::StopRequest stop;
    // The stop is requested from the first progress call, when model 0 is done and model 1 is
    // still to come, so the pass is interrupted at a known place.
    EXPECT_THROW(prepare_for_export(
                     fixture.path, [&](std::int64_t, std::int64_t) { stop.request(); }, &stop),
                 common::Stopped);
    EXPECT_EQ(metadata(fixture.path, "export_status"), "raw");
    // The publishing step checks the state itself, so a half-prepared cache cannot get out by
    // calling it directly.
    EXPECT_THROW(publish_export(fixture.path, temp.path() / "out.sqlite"), PreparationError);
    EXPECT_FALSE(fs::exists(temp.path() / "out.sqlite"));

    // The retry gets no stop request and has to cope with whatever the interrupted pass left.
    prepare_for_export(fixture.path);
    EXPECT_EQ(metadata(fixture.path, "export_status"), "ready");
    fixture.db.emplace(fixture.path, false);
    EXPECT_THAT(fixture.bone_statuses(0), ElementsAre("ok"));
    EXPECT_THAT(fixture.bone_statuses(1), ElementsAre("ok"));
}

TEST(PrepareForExport, AFailedValidationLeavesTheCacheRawAndARetrySucceeds) {
    TempDir temp;
    CacheFixture fixture(temp);
    fixture.model(0);
    // The model without status rows, which makes the count in the message 1 of 2.
    fixture.model(1, false);
    fixture.db.reset();
    try {
        prepare_for_export(fixture.path);
        FAIL() << "expected a PreparationError";
    } catch (const PreparationError& error) {
        EXPECT_STREQ(error.what(), "model_entity_status coverage mismatch: 1 of 2 models have status rows");
    }
    EXPECT_EQ(metadata(fixture.path, "export_status"), "raw");

    fixture.db.emplace(fixture.path, false);
    // One row of any family is enough for the model to count as covered; the other three stay
    // absent and the retry still passes.
    fixture.db->exec("INSERT INTO model_entity_status VALUES (1, 'bones', 'ok', NULL)");
    fixture.db.reset();
    prepare_for_export(fixture.path);
    EXPECT_EQ(metadata(fixture.path, "export_status"), "ready");
}

// A trigger undoes part of the transform pass, as a fault in it would; the
// checks after the pass must name what is left and keep the cache raw.
TEST(PrepareForExport, BoneRowsTheTransformPassLeftWrongAreCountedAndRefused) {
    // The first undo leaves a row looking untouched, the second leaves it "ok" without its x
    // position. Each must be caught by a check of its own, as the messages show.
    const std::pair<const char*, const char*> cases[] = {
        {"UPDATE bones SET transform_status = 'not_prepared' WHERE rowid = NEW.rowid",
         "2 bone rows still not_prepared"},
        {"UPDATE bones SET model_pos_x = NULL WHERE rowid = NEW.rowid",
         "2 bone rows have transform_status/model-value inconsistency"},
    };
    for (const auto& [undo, message] : cases) {
        TempDir temp;
        CacheFixture fixture(temp);
        fixture.model(0);
        fixture.bone(0, 0, -1);
        fixture.bone(0, 1, 0);
        fixture.bone(0, 2, 0);
        // The trigger is stored in the file, so it also fires for the connection that prepares the
        // cache. Its condition spares bone 0, which leaves two of the three bones wrong and gives
        // the 2 in both messages. The first undo writes the watched column itself, which does not
        // fire the trigger again unless recursive triggers are on.
        fixture.db->exec(std::string("CREATE TRIGGER undo AFTER UPDATE OF transform_status ON bones "
                                     "WHEN NEW.bone_index > 0 BEGIN ") +
                         undo + "; END");
        fixture.db.reset();
        try {
            prepare_for_export(fixture.path);
            // ADD_FAILURE, unlike FAIL, does not leave the test, so the state check below and the
            // next case still run.
            ADD_FAILURE() << "expected a PreparationError: " << message;
        } catch (const PreparationError& error) {
            EXPECT_STREQ(error.what(), message);
        }
        EXPECT_EQ(metadata(fixture.path, "export_status"), "raw");
    }
}

TEST(PrepareForExport, ReportsForeignKeyViolationsAsASquareSequenceOfRows) {
    TempDir temp;
    CacheFixture fixture(temp);
    // With enforcement on, SQLite would refuse a bone whose model 7 does not exist. The setting
    // belongs to this connection and is not stored in the file.
    fixture.db->exec("PRAGMA foreign_keys = OFF");
    fixture.bone(7, 0, -1);
    fixture.db.reset();
    try {
        prepare_for_export(fixture.path);
        FAIL() << "expected a PreparationError";
    } catch (const PreparationError& error) {
        // The entries follow SQLite's foreign_key_check: the table, the rowid of the offending
        // row, the table it refers to, and the number of the foreign key.
        EXPECT_STREQ(error.what(), "foreign_key_check found violations: [('bones', 1, 'models', 0)]");
    }
}

// A ready cache of one model with one bone.
fs::path ready_cache(const TempDir& temp) {
    CacheFixture fixture(temp);
    fixture.model(0);
    fixture.bone(0, 0, -1);
    // Closes the connection before preparing. The returned file lies in the caller's folder, so
    // `temp` has to outlive its use.
    fixture.db.reset();
    prepare_for_export(fixture.path);
    return fixture.path;
}

TEST(PublishExport, RefusesACacheThatIsNotReadyAndNeverCreatesOne) {
    TempDir temp;
    CacheFixture fixture(temp);
    fixture.db.reset();
    const fs::path destination = temp.path() / "out.sqlite";
    // A raw cache and one that does not exist are refused with the same message.
    for (const fs::path& cache : {fixture.path, temp.path() / "missing.sqlite"}) {
        try {
            publish_export(cache, destination);
            FAIL() << "expected a PreparationError";
        } catch (const PreparationError& error) {
            EXPECT_STREQ(error.what(), "cache is not in a ready state; cannot publish");
        }
    }
    EXPECT_FALSE(fs::exists(destination));
    // Looking up the state of the missing cache must not create it.
    EXPECT_FALSE(fs::exists(temp.path() / "missing.sqlite"));
}

TEST(PublishExport, PublishesAByteCopyAndReplacesAnEarlierFile) {
    TempDir temp;
    const fs::path cache = ready_cache(temp);
    const fs::path destination = temp.path() / "exports" / "full.sqlite";
    fs::create_directories(destination.parent_path());
    // The temporary stream is closed at the end of the statement, so the old content is on disk
    // before publishing starts.
    std::ofstream(destination) << "an older file";

    publish_export(cache, destination);
    // The first call replaces a file that is not a database, the second an earlier export.
    publish_export(cache, destination);

    EXPECT_EQ(read_bytes(destination), read_bytes(cache));
    // Listing the folder shows that no staging file stays beside the export after success.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(destination.parent_path())) {
        left.push_back(entry.path().filename());
    }
    EXPECT_THAT(left, ElementsAre(fs::path("full.sqlite")));
    EXPECT_EQ(metadata(destination, "export_status"), "ready");
}

// The export of a scan cache prepares it only when it is not prepared yet,
// and a stop before publishing leaves no file at the destination.
TEST(ExportScanCache, PreparesOnceAndAStopLeavesNoFile) {
    TempDir temp;
    CacheFixture fixture(temp);
    fixture.model(0);
    fixture.bone(0, 0, -1);
    fixture.db.reset();
    const fs::path destination = temp.path() / "full.sqlite";
    // `false` says the cache is not prepared yet, so the call does that first. The byte comparison
    // below shows that it prepares the cache file itself and not merely the copy.
    export_scan_cache(fixture.path, destination, false, nullptr);
    EXPECT_EQ(metadata(destination, "export_status"), "ready");
    EXPECT_EQ(read_bytes(destination), read_bytes(fixture.path));

    common::StopRequest stop;
    stop.request();
    const fs::path stopped = temp.path() / "stopped.sqlite";
    // `true` skips the preparation, so it is the publishing part that has to heed the stop.
    EXPECT_THROW(export_scan_cache(fixture.path, stopped, true, &stop), common::Stopped);
    EXPECT_FALSE(fs::exists(stopped));

    // Told it is prepared, a raw cache is not prepared again and is refused.
    TempDir other;
    CacheFixture raw(other);
    raw.db.reset();
    EXPECT_THROW(export_scan_cache(raw.path, other.path() / "out.sqlite", true, nullptr), PreparationError);
    EXPECT_FALSE(fs::exists(other.path() / "out.sqlite"));
}

#ifndef _WIN32  // modes, the umask and file size limits are POSIX
fs::perms mode_of(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }

// The export is the user's file: it gets the mode of any new file under the
// umask, while the cache it copies stays private.
TEST(PublishExport, TheExportTakesTheUmaskAndTheCacheStaysPrivate) {
    // A new file starts from 0666 less the umask: 022 gives 0644 and 077 gives 0600.
    const std::pair<mode_t, fs::perms> cases[] = {
        {022, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read},
        {077, fs::perms::owner_read | fs::perms::owner_write},
    };
    for (const auto& [mask, expected] : cases) {
        TempDir temp;
        const fs::path cache = ready_cache(temp);
        const fs::path destination = temp.path() / "full.sqlite";
        std::ofstream(destination) << "an older file";
        // The older file is made private first. With the umask 022 the expected 0644 then shows
        // that the old file's mode is not carried over.
        fs::permissions(destination, fs::perms::owner_read | fs::perms::owner_write);

        // The umask belongs to the whole process, so it is changed after the cache exists and put
        // back before the checks.
        const mode_t saved = ::umask(mask);
        publish_export(cache, destination);
        ::umask(saved);

        EXPECT_EQ(mode_of(destination), expected) << std::oct << mask;
        EXPECT_EQ(mode_of(cache), fs::perms::owner_read | fs::perms::owner_write) << std::oct << mask;
        EXPECT_EQ(read_bytes(destination), read_bytes(cache));
    }
}

// Files of this process may grow to a few kilobytes only while the cache is
// published, so the copy fails part way, as on a full disk.
TEST(PublishExport, ACopyThatFailsPartWayLeavesTheEarlierFileAndNoStagingFile) {
    TempDir temp;
    const fs::path cache = ready_cache(temp);
    constexpr rlim_t LIMIT = 4096;
    // The test rests on this: a cache of 4096 bytes or less would be copied in full and nothing
    // would fail.
    ASSERT_GT(fs::file_size(cache), LIMIT);
    const fs::path destination = temp.path() / "exports" / "full.sqlite";
    fs::create_directories(destination.parent_path());
    std::ofstream(destination) << "an older file";

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // Lowers the soft limit alone. A process without privileges may raise that again up to the
    // hard limit, but could not restore a lowered hard limit.
    limited.rlim_cur = LIMIT;
    // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error code instead.
    const auto saved_signal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    try {
        publish_export(cache, destination);
        // FAIL would return from the test here and leave the limit in force for the tests after
        // it.
        ADD_FAILURE() << "the copy was not stopped";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::file_too_large);
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Put back after the limit, so that no write can meet the limit with the default action in
    // place.
    std::signal(SIGXFSZ, saved_signal);

    EXPECT_EQ(read_bytes(destination), "an older file");
    // One entry, the older file itself: the partial copy has been removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(destination.parent_path()), fs::directory_iterator()), 1);
    EXPECT_EQ(metadata(cache, "export_status"), "ready");
}
#endif

}  // namespace
}  // namespace korvel::capture
