// Capturing a scan into the cache: the schema and metadata, what each kind of
// model writes, Master matches, batching and best-effort failure.

#include "capture/scan_cache.h"
#include "capture/export_preparation.h"
#include "capture/sqlite_db.h"
#include "scan/scan.h"
#include "support/model_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace korvel::capture {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using testing::TempDir;

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// Every row of a query with each value as text ("NULL" for no value).
Rows query(const fs::path& cache, std::string_view sql) {
    // Uses a connection of its own, so it sees what is committed and not what a writer still holds
    // in an open transaction. The batching tests below rely on that.
    Database db(cache, false);
    Statement statement = db.prepare(sql);
    Rows rows;
    while (statement.step()) {
        Row row;
        // SQLite turns numbers into text here: an integer column gives "1" and a real one "1.0",
        // which is the form the expected rows use.
        for (int column = 0; column < statement.column_count(); ++column) {
            row.push_back(statement.is_null(column) ? "NULL" : statement.text(column));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Parent -1 makes a root. Position and rotation keep the defaults of the builder.
testing::BoneSpec bone(std::string name, std::int32_t parent = -1) {
    testing::BoneSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.parent = parent;
    return blueprint;
}

// A character-like model: three bones, a mono and a stereo flex control over
// three raw controllers, and one attachment on the second bone.
std::string character(std::int32_t version = 49) {
    testing::ModelSpec blueprint;
    blueprint.version = version;
    // The indexes follow this order, root 0, jaw 1, head 2, and the expected rows of the tests
    // refer to them by number.
    blueprint.bones = {bone("root"), bone("jaw", 0), bone("head", 0)};
    blueprint.bones[1].pos = {1.0f, 2.0f, 3.0f};
    blueprint.flexcontrollers.resize(3);
    blueprint.flexcontrollers[0].name = "jaw_drop";
    blueprint.flexcontrollers[1].name = "smile_l";
    blueprint.flexcontrollers[2].name = "smile_r";
    blueprint.flexcontrollerui.resize(2);
    blueprint.flexcontrollerui[0].name = "jaw_drop";
    // One controller for the mono control. The stereo control below takes two, 1 for the left and
    // 2 for the right side.
    blueprint.flexcontrollerui[0].controller0 = 0;
    blueprint.flexcontrollerui[1].name = "smile";
    blueprint.flexcontrollerui[1].controller0 = 1;
    blueprint.flexcontrollerui[1].controller1 = 2;
    blueprint.flexcontrollerui[1].stereo = 1;
    blueprint.flexcontrollerui[1].remap = 1;
    // The image starts with the header, then each table is added to it, and finish() gives the
    // bytes of the file.
    testing::ByteImage image = testing::start_model(blueprint);
    testing::add_bones(image, blueprint.bones);
    testing::TableOffsets offsets;
    testing::add_flexes(image, blueprint, offsets);
    testing::AttachmentSpec attachment;
    attachment.name = "mouth";
    attachment.bone = 1;
    // Comes back as 65536 in the flags_raw column.
    attachment.flags = 0x10000;
    // Entry 3 is the x position of the attachment's matrix, stored in the cache as local_m03.
    attachment.local[3] = 5.0f;
    testing::add_attachments(image, {attachment});
    return image.finish();
}

// Overwrites four bytes in place, lowest byte first, whatever the byte order of the machine. The
// unsigned cast keeps the shift plain for negative values: -1 becomes four bytes of FF. The caller
// must see that offset + 3 lies within the string.
void put_i32(std::string& bytes, std::int64_t offset, std::int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(offset + i)] =
            static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
    }
}

// A model whose flex UI table is broken: bones fine, report "incomplete".
std::string incomplete_model() {
    std::string bytes = character();
    // A negative count cannot describe a table. The rest of the file is untouched, so the bones
    // and the attachment can still be read.
    put_i32(bytes, testing::hdr::NUMFLEXCONTROLLERUI, -1);
    return bytes;
}

// Made to fit the names in character(): "jaw" is a bone, "jaw_drop" a flex control, and "Smile"
// differs from the control "smile" by case. Changing a name or its place here changes the rows the
// Master tests expect.
constexpr std::string_view MASTER = R"("groupFile"
{
    "Face"
    {
        "Mouth" { "control" "jaw" "control" "jaw_drop" }
        "control" "Smile"
    }
    "control" "jaw"
}
)";

// What a scan gave and, if writing the cache failed, why. An empty reason means that the capture
// held to the end.
struct ScanRun {
    scan::ScanReport report;
    std::optional<std::string> failure_reason;
};

// A scan with capture wired as the application does it, the writes on the
// cache's own thread unless `background` is false.
ScanRun scan_with_capture(const fs::path& target, const fs::path& cache_path,
                          const std::optional<fs::path>& master = std::nullopt, std::int64_t batch_size = 100,
                          bool background = true) {
    // `batch_size` is the number of models written per commit.
    ScanCache cache(cache_path, batch_size);
    // The start comes before the switch to the background thread. The flag for a Master depends on
    // a path being given and not on what the scan finds in it.
    cache.begin("1.0.2", "0123456789abcdef", master.has_value());
    if (background) {
        cache.write_in_background();
    }
    // Stays empty for a single file, in which case the cache records the bare file name.
    std::optional<fs::path> root;
    if (fs::is_directory(target)) {
        root = target;
    }
    CaptureOrchestrator orchestrator{cache, root};
    // The scan calls the hook for its models, so the orchestrator and the cache must both live
    // until it returns.
    ScanRun run{scan::run_model_scan(target, master, true, {}, orchestrator.hook()), std::nullopt};
    cache.finish();
    // Read after finish(), so that a failure in the last writes or in finishing itself is
    // included.
    run.failure_reason = cache.failure_reason();
    cache.close();
    return run;
}

TEST(ScanCache, AnEmptyScanLeavesTheSchemaAndTheNineMetadataRows) {
    TempDir temp;
    fs::create_directories(temp.path() / "models");
    // Neither "Korvel" nor "id" exists yet, so starting the cache has to create the folders on the
    // way.
    const fs::path cache = temp.path() / "Korvel" / "id" / "scan.sqlite";
    const ScanRun run = scan_with_capture(temp.path() / "models", cache);
    EXPECT_FALSE(run.failure_reason);
#ifndef _WIN32  // on Windows the user's own temporary folder keeps it private
    // It names the user's models: readable by this user alone.
    EXPECT_EQ(fs::status(cache).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
#endif

    // Ordered by rowid, so the list also fixes the order in which the tables are created.
    EXPECT_EQ(query(cache, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
              (Rows{{"metadata"},
                    {"models"},
                    {"model_entity_status"},
                    {"bones"},
                    {"flex_ui_controls"},
                    {"raw_flex_controllers"},
                    {"flex_ui_controller_refs"},
                    {"attachments"},
                    {"master_matches"}}));
    // A scan writes without these indexes; they are added when the cache is prepared for export.
    EXPECT_THAT(query(cache, "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'"), IsEmpty());
    const Rows metadata = query(cache, "SELECT key, value FROM metadata ORDER BY rowid");
    ASSERT_EQ(metadata.size(), 9u);
    EXPECT_EQ(metadata[0], (Row{"schema_version", "1"}));
    EXPECT_EQ(metadata[1], (Row{"scanner_version", "1.0.2"}));
    EXPECT_EQ(metadata[2], (Row{"scan_id", "0123456789abcdef"}));
    // The two times differ from run to run, so their keys and their length are checked and not
    // their values.
    EXPECT_EQ(metadata[3][0], "scan_started_at");
    EXPECT_EQ(metadata[3][1].size(), 20u);
    EXPECT_EQ(metadata[4][0], "scan_completed_at");
    EXPECT_EQ(metadata[4][1].size(), 20u);
    EXPECT_EQ(metadata[5], (Row{"export_prepared_at", ""}));
    // The row exists from the start with an empty value, and preparing the cache fills it in.
    EXPECT_EQ(metadata[6], (Row{"scan_status", "complete"}));
    EXPECT_EQ(metadata[7], (Row{"export_status", "raw"}));
    EXPECT_EQ(metadata[8], (Row{"master_loaded", "0"}));
    // In this mode SQLite removes its journal at the end of a transaction. With the check below it
    // shows that a finished cache is one single file, which a plain copy can carry in full.
    EXPECT_EQ(query(cache, "PRAGMA journal_mode"), (Rows{{"delete"}}));
    EXPECT_FALSE(fs::exists(cache.string() + "-journal"));
}

TEST(ScanCache, EachKindOfModelWritesItsStatusesAndRows) {
    TempDir temp;
    const fs::path models = temp.path() / "models";
    // The leading letters put the files in a known order, so that model ids 0 to 4 follow them
    // from a to e.
    testing::write_file(models / "a_character.mdl", character());
    testing::write_file(models / "b_incomplete.mdl", incomplete_model());
    // Version 46 is read, but without attachments. Version 47 below is refused as a whole, though
    // it is the higher number: support goes by listed versions and not by a range.
    testing::write_file(models / "c_old.mdl", character(46));
    testing::write_file(models / "d_newer.mdl", character(47));
    // In a subfolder, to show that the relative path is stored with a forward slash.
    testing::write_file(models / "sub" / "e_broken.mdl", "not a model at all");
    const fs::path cache = temp.path() / "scan.sqlite";
    const ScanRun run = scan_with_capture(models, cache);
    ASSERT_FALSE(run.failure_reason) << *run.failure_reason;

    // The last column is 1 where the model has no reason, which here is the case for the "ok"
    // models.
    const Rows rows = query(cache,
                            "SELECT model_id, relative_path, mdl_version, parse_status, parse_reason IS NULL "
                            "FROM models ORDER BY model_id");
    EXPECT_EQ(rows, (Rows{{"0", "a_character.mdl", "49", "ok", "1"},
                          {"1", "b_incomplete.mdl", "49", "incomplete", "0"},
                          {"2", "c_old.mdl", "46", "ok", "1"},
                          {"3", "d_newer.mdl", "47", "unsupported_version", "0"},
                          {"4", "sub/e_broken.mdl", "NULL", "failed", "0"}}));

    // A family's reason that repeats the model's own is shown as "1", which keeps long messages
    // out of the table below. A missing reason compares as unknown, falls to ELSE and shows as
    // "NULL".
    const Rows statuses =
        query(cache,
              "SELECT s.model_id, s.entity_family, s.status, CASE WHEN s.reason = m.parse_reason THEN '1' "
              "ELSE s.reason END "
              "FROM model_entity_status s JOIN models m USING (model_id) ORDER BY s.model_id, s.rowid");
    // Four rows per model, also for those that could not be read, in the same order of families.
    // The statuses tell a family that failed itself from one that was not attempted because of an
    // earlier failure.
    const Rows expected = {
        {"0", "bones", "ok", "NULL"},
        {"0", "flex_ui_controls", "ok", "NULL"},
        {"0", "raw_flex_controllers", "ok", "NULL"},
        {"0", "attachments", "ok", "NULL"},
        {"1", "bones", "ok", "NULL"},
        {"1", "flex_ui_controls", "incomplete", "1"},
        {"1", "raw_flex_controllers", "incomplete", "1"},
        {"1", "attachments", "ok", "NULL"},
        {"2", "bones", "ok", "NULL"},
        {"2", "flex_ui_controls", "ok", "NULL"},
        {"2", "raw_flex_controllers", "ok", "NULL"},
        {"2", "attachments", "unsupported_version",
         "Attachment extraction is supported for MDL versions {44, 48, 49}; hitbox/IK-chain extraction is supported "
         "for MDL v49 only; this file is v46"},
        {"3", "bones", "unsupported_version", "1"},
        {"3", "flex_ui_controls", "not_attempted", "1"},
        {"3", "raw_flex_controllers", "not_attempted", "1"},
        {"3", "attachments", "not_attempted", "attachment extraction not run"},
        {"4", "bones", "parse_failed", "1"},
        {"4", "flex_ui_controls", "not_attempted", "1"},
        {"4", "raw_flex_controllers", "not_attempted", "1"},
        {"4", "attachments", "not_attempted", "attachment extraction not run"},
    };
    EXPECT_EQ(statuses, expected);

    // The local values come from the model (jaw at 1, 2, 3), while the model-space columns stay
    // empty until the cache is prepared.
    EXPECT_EQ(query(cache,
                    "SELECT bone_index, name, parent_index, local_pos_x, local_pos_z, local_quat_w, "
                    "model_pos_x, transform_status, transform_reason FROM bones WHERE model_id = 0"),
              (Rows{{"0", "root", "-1", "0.0", "0.0", "1.0", "NULL", "not_prepared", "NULL"},
                    {"1", "jaw", "0", "1.0", "3.0", "1.0", "NULL", "not_prepared", "NULL"},
                    {"2", "head", "0", "0.0", "0.0", "1.0", "NULL", "not_prepared", "NULL"}}));
    // Models 3 and 4 are absent: one was refused by its version, the other could not be parsed.
    EXPECT_EQ(query(cache, "SELECT model_id, count(*) FROM bones GROUP BY model_id"),
              (Rows{{"0", "3"}, {"1", "3"}, {"2", "3"}}));
    EXPECT_EQ(query(cache,
                    "SELECT flex_index, name, stereo, remap_type, raw_remap_type FROM flex_ui_controls "
                    "WHERE model_id = 0"),
              (Rows{{"0", "jaw_drop", "0", "PASSTHRU", "0"}, {"1", "smile", "1", "2WAY", "1"}}));
    // A mono control refers to one controller, a stereo control to two, each in a row with its
    // role.
    EXPECT_EQ(query(cache,
                    "SELECT flex_index, role, controller_index FROM flex_ui_controller_refs "
                    "WHERE model_id = 0 ORDER BY rowid"),
              (Rows{{"0", "mono", "0"}, {"1", "left", "1"}, {"1", "right", "2"}}));
    EXPECT_EQ(query(cache,
                    "SELECT controller_index, name, type, min, max FROM raw_flex_controllers "
                    "WHERE model_id = 0"),
              (Rows{{"0", "jaw_drop", "default", "0.0", "1.0"},
                    {"1", "smile_l", "default", "0.0", "1.0"},
                    {"2", "smile_r", "default", "0.0", "1.0"}}));
    // The broken table leaves no partial rows; the status row above is the trace it leaves.
    EXPECT_EQ(query(cache, "SELECT count(*) FROM flex_ui_controls WHERE model_id = 1"), (Rows{{"0"}}));
    EXPECT_EQ(query(cache,
                    "SELECT attachment_index, name, flags_raw, bone_index, local_m00, local_m03, "
                    "model_m00, transform_status FROM attachments WHERE model_id = 0"),
              (Rows{{"0", "mouth", "65536", "1", "1.0", "5.0", "NULL", "not_prepared"}}));
    // Model 2 is missing because attachments are not read from version 46. The incomplete model 1
    // keeps its attachment.
    EXPECT_EQ(query(cache, "SELECT DISTINCT model_id FROM attachments"), (Rows{{"0"}, {"1"}}));
    EXPECT_THAT(query(cache, "SELECT * FROM master_matches"), IsEmpty());
}

TEST(ScanCache, MasterMatchesListEveryExactDeclarationOnce) {
    TempDir temp;
    const fs::path models = temp.path() / "models";
    testing::write_file(models / "a.mdl", character());
    testing::write_file(models / "b.mdl", incomplete_model());
    const fs::path master = temp.path() / "master.txt";
    testing::write_file(master, MASTER);
    const fs::path cache = temp.path() / "scan.sqlite";
    // a.mdl becomes model 0 and b.mdl model 1. In the rows below BONE 1 is the bone "jaw" and FLEX
    // 0 the control "jaw_drop", each index counting within its own table.
    const ScanRun run = scan_with_capture(models, cache, master);
    ASSERT_FALSE(run.failure_reason) << *run.failure_reason;

    EXPECT_EQ(query(cache, "SELECT value FROM metadata WHERE key = 'master_loaded'"), (Rows{{"1"}}));
    // "jaw" is declared at the root and under Face / Mouth (the Master's walk
    // visits a group's own controls before its subgroups); "smile" only
    // matches "Smile" by case, so it gives no row; an incomplete model gives
    // no flex rows.
    EXPECT_EQ(query(cache,
                    "SELECT model_id, control_type, control_index, group_path FROM master_matches "
                    "ORDER BY rowid"),
              (Rows{{"0", "BONE", "1", "(root)"},
                    {"0", "BONE", "1", "Face / Mouth"},
                    {"0", "FLEX", "0", "Face / Mouth"},
                    {"1", "BONE", "1", "(root)"},
                    {"1", "BONE", "1", "Face / Mouth"}}));
}

TEST(ScanCache, RepeatedDeclarationsUnderOneGroupGiveOneRow) {
    TempDir temp;
    const fs::path cache = temp.path() / "scan.sqlite";
    // Writes in place, with the report and the matches made by hand, so that no scan or Master
    // file decides what is repeated.
    ScanCache writer(cache);
    writer.begin("1.0.2", "0123456789abcdef", true);
    scan::ModelReport report;
    report.source_path = "x.mdl";
    report.parse_status = scan::PARSE_STATUS_OK;
    report.status_detail = "ok";
    // One bone, so that index 0 in the matches refers to something that exists.
    report.bones.resize(1);
    report.bones[0].name = "jaw";
    // Two equal declarations under Face and one with an empty group path. The repeat is dropped
    // and the empty path is written as "(root)", which leaves two rows.
    const std::vector<MasterMatch> matches = {{"BONE", 0, {"Face"}}, {"BONE", 0, {"Face"}}, {"BONE", 0, {}}};
    writer.capture_model(0, "x.mdl", report, nullptr, matches);
    writer.finish();
    writer.close();
    ASSERT_FALSE(writer.failed());
    EXPECT_EQ(query(cache, "SELECT group_path FROM master_matches ORDER BY rowid"), (Rows{{"Face"}, {"(root)"}}));
}

TEST(ScanCache, ASingleFileScanRecordsTheFileName) {
    TempDir temp;
    const fs::path model = temp.path() / "deep" / "folder" / "hero.mdl";
    testing::write_file(model, character());
    const fs::path cache = temp.path() / "scan.sqlite";
    ASSERT_FALSE(scan_with_capture(model, cache).failure_reason);
    // A single file has no scan root, so its folders "deep/folder" do not appear in the cache.
    EXPECT_EQ(query(cache, "SELECT relative_path FROM models"), (Rows{{"hero.mdl"}}));
}

TEST(ScanCache, RelativePathsCompareWholeComponents) {
    // A path below the root gives the part after it, and one outside gives the bare file name.
    const fs::path root = "/library/models";
    EXPECT_EQ(cache_relative_path("/library/models/a/b/c.mdl", root), "a/b/c.mdl");
    // A separator at the end of the root makes no difference.
    EXPECT_EQ(cache_relative_path("/library/models/c.mdl", fs::path("/library/models/")), "c.mdl");
    // "/library/models2" begins with the same characters as the root but is another folder. A
    // comparison of plain text would take it for a subfolder.
    EXPECT_EQ(cache_relative_path("/library/models2/c.mdl", root), "c.mdl");
    // The file name keeps its case, extension included.
    EXPECT_EQ(cache_relative_path("/elsewhere/Hero.MDL", root), "Hero.MDL");
    EXPECT_EQ(cache_relative_path("/library/models/a/c.mdl", std::nullopt), "c.mdl");
}

// 250 models, the model with id 149 clashing with an earlier relative path;
// written in place and on the cache's own thread alike.
TEST(ScanCache, AFailurePartWayKeepsTheCommittedBatchesAndNamesTheModel) {
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "written in the background" : "written in place");
        TempDir temp;
        const fs::path cache = temp.path() / "scan.sqlite";
        ScanCache writer(cache);
        writer.begin("1.0.2", "0123456789abcdef", false);
        if (background) {
            writer.write_in_background();
        }
        scan::ModelReport report;
        report.parse_status = scan::PARSE_STATUS_FAILED;
        report.status_detail = "bones: not a model";
        for (std::int64_t id = 0; id < 250; ++id) {
            // Id 120 has already written "m120.mdl", and relative paths must be unique, so the
            // insert for id 149 fails inside the second batch.
            const std::string path = id == 149 ? "m120.mdl" : "m" + std::to_string(id) + ".mdl";
            // The loop goes on after the failure at 149. Capturing does not throw; the remaining
            // models are ignored.
            writer.capture_model(id, path, report, nullptr, std::nullopt);
            // Checked for writes in place alone: on the other thread it is not known how far the
            // writing has come at this moment.
            if (id == 120 && !background) {
                EXPECT_EQ(query(cache, "SELECT count(*) FROM models"), (Rows{{"100"}}));  // committed after the 100th
            }
        }
        writer.finish();
        writer.close();
        // Read after close(), when the background thread too has met the failure.
        ASSERT_TRUE(writer.failed());
        EXPECT_EQ(writer.failure_reason(),
                  "capture failed at model_id=149 (m120.mdl): UNIQUE constraint failed: models.relative_path");
        // The first batch, ids 0 to 99, was committed. The second is rolled back as a whole,
        // including 100 to 148, which had been written without error.
        EXPECT_EQ(query(cache, "SELECT count(*), max(model_id) FROM models"), (Rows{{"100", "99"}}));
        // Four families for each of the 100 models kept: the status rows are committed or rolled
        // back together with their model.
        EXPECT_EQ(query(cache, "SELECT count(*) FROM model_entity_status"), (Rows{{"400"}}));
        // finish() does not mark a failed cache as complete, and this state is what the
        // preparation goes by.
        EXPECT_EQ(query(cache, "SELECT value FROM metadata WHERE key = 'scan_status'"), (Rows{{"in_progress"}}));

        // The cache is not offered for preparation.
        EXPECT_THROW(prepare_for_export(cache), PreparationError);
    }
}

TEST(ScanCache, ABoneValueThatIsNotANumberFailsThatModelsBonesOnly) {
    TempDir temp;
    const fs::path models = temp.path() / "models";
    testing::ModelSpec blueprint;
    blueprint.bones = {bone("root"), bone("jaw", 0)};
    // SQLite stores a NaN as NULL, so such a value could not be kept as a number in the bone row.
    blueprint.bones[1].quat[1] = std::numeric_limits<float>::quiet_NaN();
    testing::write_file(models / "a_character.mdl", character());
    testing::write_file(models / "b_damaged.mdl", testing::build_model(blueprint));
    const fs::path cache = temp.path() / "scan.sqlite";
    const ScanRun run = scan_with_capture(models, cache);
    // A damaged model is a result to record and not a failure of the capture, so the scan goes on
    // and the cache is finished.
    ASSERT_FALSE(run.failure_reason) << *run.failure_reason;

    EXPECT_EQ(query(cache,
                    "SELECT status, reason FROM model_entity_status WHERE model_id = 1 AND "
                    "entity_family = 'bones'"),
              (Rows{{"parse_failed", "the bone table holds a value that is not a number"}}));
    // None of model 1's bones is written, not even its sound root, while the other model keeps all
    // three.
    EXPECT_EQ(query(cache, "SELECT model_id, count(*) FROM bones GROUP BY model_id"), (Rows{{"0", "3"}}));
    // A model whose bones failed does not hold back the export, as its status rows cover it.
    EXPECT_NO_THROW(prepare_for_export(cache));
}

TEST(ScanCache, TwoHundredFiftyModelsAreAllKeptAcrossThreeCommits) {
    TempDir temp;
    const fs::path cache = temp.path() / "scan.sqlite";
    ScanCache writer(cache);
    writer.begin("1.0.2", "0123456789abcdef", false);
    scan::ModelReport report;
    report.parse_status = scan::PARSE_STATUS_UNSUPPORTED_VERSION;
    report.status_detail = "bones: unsupported";
    for (std::int64_t id = 0; id < 250; ++id) {
        writer.capture_model(id, "m" + std::to_string(id) + ".mdl", report, nullptr, std::nullopt);
        // Id 199 is the 200th model, and the second batch is committed as part of that same call.
        if (id == 199) {
            EXPECT_EQ(query(cache, "SELECT count(*) FROM models"), (Rows{{"200"}}));
        }
        // The last 50 models do not fill a batch. They are still uncommitted here, and finish()
        // writes them.
        if (id == 249) {
            EXPECT_EQ(query(cache, "SELECT count(*) FROM models"), (Rows{{"200"}}));
        }
    }
    writer.finish();
    writer.close();
    EXPECT_FALSE(writer.failed());
    EXPECT_EQ(query(cache, "SELECT count(*) FROM models"), (Rows{{"250"}}));
}

// Every row of every table, in a stable order, for comparing two caches.
Rows whole_cache(const fs::path& cache) {
    Rows all;
    // The metadata table is left out, because the times in it differ between two runs.
    for (const char* table : {"models", "model_entity_status", "bones", "flex_ui_controls", "raw_flex_controllers",
                              "flex_ui_controller_refs", "attachments", "master_matches"}) {
        // Ordering by rowid compares the order of writing as well as the content.
        for (Row row : query(cache, std::string("SELECT * FROM ") + table + " ORDER BY rowid")) {
            // The table name in front keeps equal values of different tables apart and shows in a
            // failure where a row belongs.
            row.insert(row.begin(), table);
            all.push_back(std::move(row));
        }
    }
    return all;
}

TEST(ScanCache, WritesOnTheBackgroundThreadGiveTheSameCache) {
    TempDir temp;
    const fs::path models = temp.path() / "models";
    for (int i = 0; i < 150; ++i) {
        // Starting at 1000 keeps all names the same length, so their order as text is their order
        // as numbers.
        const std::string name = "m" + std::to_string(1000 + i);
        // Of every ten models one is broken, one incomplete and eight are whole, so the comparison
        // covers the failure rows too.
        testing::write_file(models / (name + ".mdl"),
                            i % 10 == 3 ? std::string("broken") : (i % 10 == 5 ? incomplete_model() : character()));
    }
    const fs::path master = temp.path() / "master.txt";
    testing::write_file(master, MASTER);
    // Batches of 40 split the 150 models into three full ones and a rest of 30, so the final
    // partial commit is compared as well.
    const ScanRun in_background = scan_with_capture(models, temp.path() / "a.sqlite", master, 40, true);
    const ScanRun in_place = scan_with_capture(models, temp.path() / "b.sqlite", master, 40, false);
    ASSERT_FALSE(in_background.failure_reason) << *in_background.failure_reason;
    ASSERT_FALSE(in_place.failure_reason) << *in_place.failure_reason;
    const Rows rows = whole_cache(temp.path() / "a.sqlite");
    // Two caches that both lost models could still be equal, so the count is checked on its own.
    EXPECT_EQ(query(temp.path() / "a.sqlite", "SELECT count(*) FROM models"), (Rows{{"150"}}));
    EXPECT_EQ(rows, whole_cache(temp.path() / "b.sqlite"));
}

// A scan that stops with an error fails the cache while models may still be
// queued: the call returns, the queued models are dropped and nothing later
// is written.
TEST(ScanCache, FailingWhileModelsAreQueuedDropsThemAndStops) {
    TempDir temp;
    const fs::path cache = temp.path() / "scan.sqlite";
    // Small batches, so that some may be committed by the time the scan fails.
    ScanCache writer(cache, 10);
    writer.begin("1.0.2", "0123456789abcdef", false);
    writer.write_in_background();
    scan::ModelReport report;
    report.parse_status = scan::PARSE_STATUS_FAILED;
    report.status_detail = "bones: not a model";
    for (std::int64_t id = 0; id < 200; ++id) {
        writer.capture_model(id, "m" + std::to_string(id) + ".mdl", report, nullptr, std::nullopt);
    }
    // Called from this thread while the other may be in the middle of a batch. How many models are
    // written by then varies from run to run, so the checks below hold for any number of batches.
    writer.fail("scan aborted: invalid target");
    ASSERT_TRUE(writer.failed());
    EXPECT_EQ(writer.failure_reason(), "scan aborted: invalid target");
    // Comes after the failure, so it must leave no row.
    writer.capture_model(200, "late.mdl", report, nullptr, std::nullopt);
    // Finishing after a failure must not turn the state to complete, as the last check shows.
    writer.finish();
    writer.close();
    EXPECT_EQ(query(cache, "SELECT count(*) FROM models WHERE relative_path = 'late.mdl'"), (Rows{{"0"}}));
    EXPECT_EQ(query(cache, "SELECT count(*) % 10 FROM models"), (Rows{{"0"}}));  // whole batches only
    EXPECT_EQ(query(cache, "SELECT value FROM metadata WHERE key = 'scan_status'"), (Rows{{"in_progress"}}));
}

TEST(ScanCache, AFailedStartIsRememberedAndLaterCallsDoNothing) {
    TempDir temp;
    // A file stands where the cache needs a folder, so its database cannot be created.
    testing::write_file(temp.path() / "occupied", "a file where a folder should be");
    ScanCache writer(temp.path() / "occupied" / "scan.sqlite");
    // Does not throw: the failure is kept in the cache object, so a scan could run on without its
    // cache.
    writer.begin("1.0.2", "0123456789abcdef", false);
    ASSERT_TRUE(writer.failed());
    // Just the prefix is compared, as the rest of the message comes from the cause and may differ
    // between systems.
    EXPECT_THAT(*writer.failure_reason(), StartsWith("cache initialization failed: "));
    const std::string first = *writer.failure_reason();

    // A scan would go on calling the hook after the failed start. The call must do nothing, so the
    // id counter below is still 0.
    CaptureOrchestrator orchestrator{writer, std::nullopt};
    scan::ModelReportView report;
    report.source_path = "x.mdl";
    report.parse_status = scan::PARSE_STATUS_FAILED;
    orchestrator.on_model_report(report, mdl::model_from_bytes("x.mdl", ""), nullptr);
    writer.finish();
    // The first reason is the one kept, so the cause is not covered up by what follows from it.
    writer.fail("a later reason");
    EXPECT_EQ(orchestrator.next_model_id, 0);
    EXPECT_EQ(writer.failure_reason(), first);
    EXPECT_FALSE(writer.finished());
}

TEST(ScanCache, CorpusScanPreparesWithEveryRealBoneOk) {
    const auto corpus = testing::corpus_dir();
    // The corpus is not required, and without it the test is skipped and does not fail.
    if (!corpus) {
        GTEST_SKIP() << "corpus not present";
    }
    TempDir temp;
    const fs::path cache = temp.path() / "scan.sqlite";
    const ScanRun run = scan_with_capture(*corpus / "models" / "tf", cache,
                                          *corpus / "masters" / "tf" / "cfg" / "sfm_defaultanimationgroups.txt");
    ASSERT_FALSE(run.failure_reason) << *run.failure_reason;
    prepare_for_export(cache);
    // Grouped by status, so one bone with another status would add a second row to the result.
    EXPECT_EQ(query(cache, "SELECT transform_status, count(*) FROM bones GROUP BY transform_status"),
              (Rows{{"ok", "78"}}));
    EXPECT_EQ(query(cache, "PRAGMA integrity_check"), (Rows{{"ok"}}));
    // Asks for at least one match of the Master in the models, not for an exact number. The
    // comparison gives 1 for true.
    EXPECT_EQ(query(cache, "SELECT count(DISTINCT control_type || control_index) > 0 FROM master_matches"),
              (Rows{{"1"}}));
}

}  // namespace
}  // namespace korvel::capture
