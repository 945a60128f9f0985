/*
 * Captures the facts of a scan, model by model, in an SQLite file that stays marked in progress
 * until finish marks it complete. begin creates the file, its tables and the metadata rows;
 * write_in_background may then move the writing to a thread; CaptureOrchestrator turns each scan
 * report into a capture_model call, which writes at once or queues the model. Errors do not reach
 * the scan: the first is recorded, the open batch is rolled back, the connection is closed, and
 * later captures do nothing. Other threads must stop the writer before they use the connection.
 */
#include "capture/scan_cache.h"

#include "capture/cache_schema.h"
#include "common/path_text.h"
#include "common/platform.h"
#include "common/text_forms.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <utility>

namespace korvel::capture {

namespace fs = std::filesystem;

// Every statement of a capture, prepared once when the cache begins. Their
// columns are the cache schema's, not the records' field lists (a few fields,
// arrays spread over a column each), so the binds name each field.
struct ScanCache::Statements {
    // Compiling a statement needs its table, so begin creates this object after the schema is
    // committed. Bones and attachments start as 'not_prepared', the mark by which
    // validate_prepared finds rows that the preparation missed.
    explicit Statements(Database& db)
        : set_metadata(db.prepare("UPDATE metadata SET value = ? WHERE key = ?")),
          model(db.prepare("INSERT INTO models (model_id, relative_path, mdl_version, parse_status, parse_reason) "
                           "VALUES (?, ?, ?, ?, ?)")),
          status(db.prepare("INSERT INTO model_entity_status (model_id, entity_family, status, reason) "
                            "VALUES (?, ?, ?, ?)")),
          bone(db.prepare("INSERT INTO bones (model_id, bone_index, name, parent_index, local_pos_x, local_pos_y, "
                          "local_pos_z, local_quat_x, local_quat_y, local_quat_z, local_quat_w, transform_status) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'not_prepared')")),
          flex(db.prepare("INSERT INTO flex_ui_controls (model_id, flex_index, name, stereo, remap_type, "
                          "raw_remap_type) VALUES (?, ?, ?, ?, ?, ?)")),
          controller_ref(db.prepare("INSERT INTO flex_ui_controller_refs (model_id, flex_index, role, "
                                    "controller_index) VALUES (?, ?, ?, ?)")),
          raw_controller(db.prepare("INSERT INTO raw_flex_controllers (model_id, controller_index, name, type, min, "
                                    "max) VALUES (?, ?, ?, ?, ?, ?)")),
          attachment(db.prepare("INSERT INTO attachments (model_id, attachment_index, name, flags_raw, bone_index, "
                                "local_m00, local_m01, local_m02, local_m03, local_m10, local_m11, local_m12, "
                                "local_m13, local_m20, local_m21, local_m22, local_m23, transform_status) VALUES "
                                "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'not_prepared')")),
          master_match(db.prepare("INSERT INTO master_matches (model_id, control_type, control_index, group_path) "
                                  "VALUES (?, ?, ?, ?)")) {}

    Statement set_metadata;
    Statement model;
    Statement status;
    Statement bone;
    Statement flex;
    Statement controller_ref;
    Statement raw_controller;
    Statement attachment;
    Statement master_match;
};

// One model's facts, queued for the background writer.
struct ScanCache::PendingModel {
    // The queue owns everything it holds, as the caller's relationships and strings may be gone by
    // the time the writer gets to them.
    std::int64_t model_id = 0;
    std::string relative_path;
    scan::ModelReport report;
    std::optional<mdl::RelationshipsResult> relationships;
    // Is nullopt when there was no master index and an empty list when nothing matched; neither
    // writes a row.
    std::optional<std::vector<MasterMatch>> master_matches;
};

// The writer thread and the bounded queue that feeds it.
struct ScanCache::Background {
    // Guards queue, written and stopping. It does not guard the connection: while the thread runs,
    // the writer alone executes statements on it.
    std::mutex mutex;
    std::condition_variable queued;  // a model was queued, or the writer is told to stop
    std::condition_variable taken;   // the writer took a model off the queue
    std::deque<PendingModel> queue;
    // Models written, handed back so that their memory is released by the
    // thread that allocated it: releasing it on the writer would contend
    // with the scan for the allocator's lock on every record.
    std::vector<PendingModel> written;
    bool stopping = false;
    // Has to be joined before this object is destroyed, since destroying a joinable std::thread
    // ends the program.
    std::thread writer;
};

namespace {

constexpr std::string_view FAMILY_BONES = "bones";
constexpr std::string_view FAMILY_FLEX_UI = "flex_ui_controls";
constexpr std::string_view FAMILY_RAW_FLEX = "raw_flex_controllers";
constexpr std::string_view FAMILY_ATTACHMENTS = "attachments";

constexpr std::string_view ENTITY_OK = "ok";
constexpr std::string_view ENTITY_UNSUPPORTED_VERSION = "unsupported_version";
constexpr std::string_view ENTITY_PARSE_FAILED = "parse_failed";
constexpr std::string_view ENTITY_INCOMPLETE = "incomplete";
constexpr std::string_view ENTITY_NOT_ATTEMPTED = "not_attempted";

constexpr std::string_view ATTACHMENTS_NOT_RUN = "attachment extraction not run";
constexpr std::string_view BONE_VALUE_NOT_A_NUMBER = "the bone table holds a value that is not a number";

// Both views borrow their text from the constants above or from the report or relationships the
// status was made from, so a status must not outlive those.
struct FamilyStatus {
    std::string_view status;
    std::optional<std::string_view> reason;
};

// SQLite stores a NaN as NULL, which the bone table's local transform
// columns refuse; such a damaged table is kept out of the cache, so that one
// file does not fail the capture of every model.
bool has_value_not_a_number(const std::vector<scan::BoneObservation>& bones) {
    for (const scan::BoneObservation& bone : bones) {
        for (const double value : bone.local_position) {
            if (std::isnan(value)) {
                return true;
            }
        }
        for (const double value : bone.local_quaternion) {
            if (std::isnan(value)) {
                return true;
            }
        }
    }
    return false;
}

FamilyStatus bones_status(const scan::ModelReport& report) {
    if (report.usable()) {
        if (has_value_not_a_number(report.bones)) {
            return {ENTITY_PARSE_FAILED, BONE_VALUE_NOT_A_NUMBER};
        }
        return {ENTITY_OK, std::nullopt};
    }
    if (report.parse_status == scan::PARSE_STATUS_UNSUPPORTED_VERSION) {
        return {ENTITY_UNSUPPORTED_VERSION, report.status_detail};
    }
    if (report.parse_status == scan::PARSE_STATUS_FAILED) {
        return {ENTITY_PARSE_FAILED, report.status_detail};
    }
    return {ENTITY_NOT_ATTEMPTED, report.status_detail};
}

// A usable report that is not ok counts as incomplete, and write_model still stores the controls
// it has. An unusable one is not_attempted here, even where bones_status says parse_failed or
// unsupported_version.
FamilyStatus flex_status(const scan::ModelReport& report) {
    if (!report.usable()) {
        return {ENTITY_NOT_ATTEMPTED, report.status_detail};
    }
    if (report.ok()) {
        return {ENTITY_OK, std::nullopt};
    }
    return {ENTITY_INCOMPLETE, report.status_detail};
}

// A null pointer means that the extraction did not run, as for a report that on_model_report found
// unusable.
FamilyStatus attachments_status(const mdl::RelationshipsResult* relationships) {
    if (relationships == nullptr) {
        return {ENTITY_NOT_ATTEMPTED, ATTACHMENTS_NOT_RUN};
    }
    if (relationships->attachments_status == mdl::STATUS_OK) {
        return {ENTITY_OK, std::nullopt};
    }
    if (relationships->attachments_status == mdl::STATUS_UNSUPPORTED_VERSION) {
        return {ENTITY_UNSUPPORTED_VERSION, relationships->message};
    }
    return {ENTITY_PARSE_FAILED, relationships->message};
}

}  // namespace

std::string utc_now_text() { return common::utc_timestamp(std::chrono::system_clock::now()); }

// Opens nothing; begin creates the file. batch_size is the number of models per transaction, and a
// value of 1 or less commits after each model.
ScanCache::ScanCache(fs::path path, std::int64_t batch_size) : path_(std::move(path)), batch_size_(batch_size) {}

// Models still queued are dropped here. Without a successful finish the scan status stays in
// progress, and prepare_for_export refuses the cache.
ScanCache::~ScanCache() { close(); }

void ScanCache::begin(std::string_view scanner_version, std::string_view scan_id, bool master_loaded) noexcept {
    if (failed_ || finished_ || connection_) {
        return;
    }
    try {
        if (path_.has_parent_path()) {
            fs::create_directories(path_.parent_path());
        }
        // The cache names the user's models: readable by this user alone. The
        // journal takes the database file's mode.
        common::create_private_file(path_);
        connection_.emplace(path_, true);
        Database& db = *connection_;
        use_scratch_settings(db);
        {
            // One transaction for the whole schema: one sync instead of nine.
            Transaction schema(db);
            for (const std::string_view table : SCHEMA_TABLES) {
                db.exec(table);
            }
            schema.commit();
        }
        // Kept in a variable because the rows below hold views of the text.
        const std::string started = utc_now_text();
        // Later writes to the metadata are UPDATEs, so a key left out here could not be set by
        // finish or by the preparation.
        const std::pair<std::string_view, std::string_view> rows[] = {
            {META_SCHEMA_VERSION, SCHEMA_VERSION},
            {META_SCANNER_VERSION, scanner_version},
            {META_SCAN_ID, scan_id},
            {META_SCAN_STARTED_AT, started},
            {META_SCAN_COMPLETED_AT, ""},
            {META_EXPORT_PREPARED_AT, ""},
            {META_SCAN_STATUS, SCAN_STATUS_IN_PROGRESS},
            {META_EXPORT_STATUS, EXPORT_STATUS_RAW},
            {META_MASTER_LOADED, master_loaded ? "1" : "0"},
        };
        Transaction transaction(db);
        Statement insert = db.prepare("INSERT INTO metadata (key, value) VALUES (?, ?)");
        for (const auto& [key, value] : rows) {
            insert.bind(1, key).bind(2, value).run();
        }
        transaction.commit();
        statements_ = std::make_unique<Statements>(db);
    } catch (const std::exception& error) {
        fail(std::string("cache initialization failed: ") + error.what());
    }
}

// Has to follow begin, since there must be an open connection to write to. From then until the
// thread is stopped, capture_model hands its models over instead of writing them itself.
void ScanCache::write_in_background() noexcept {
    if (failed_ || finished_ || !connection_ || background_) {
        return;
    }
    try {
        // The object must be in place before the thread starts, because run_background_writer
        // reads background_ right away.
        background_ = std::make_unique<Background>();
        background_->writer = std::thread([this] { run_background_writer(); });
    } catch (const std::exception&) {
        background_.reset();  // no thread to be had: the writes stay on this one
    }
}

void ScanCache::capture_model(std::int64_t model_id, const std::string& relative_path, scan::ModelReport report,
                              const mdl::RelationshipsResult* relationships,
                              std::optional<std::vector<MasterMatch>> master_matches) noexcept {
    if (failed_ || finished_) {
        return;
    }
    if (!background_) {
        write_or_fail(model_id, relative_path, report, relationships, master_matches);
        return;
    }
    try {
        PendingModel pending{model_id, relative_path, std::move(report),
                             relationships != nullptr ? std::optional(*relationships) : std::nullopt,
                             std::move(master_matches)};
        std::vector<PendingModel> written;
        std::unique_lock lock(background_->mutex);
        // A full queue makes the scan wait, which bounds the memory held by unwritten models. Once
        // BACKGROUND_QUEUE_MODELS entries are waiting, this blocks until the writer takes one.
        background_->taken.wait(lock, [&] { return background_->queue.size() < BACKGROUND_QUEUE_MODELS; });
        background_->queue.push_back(std::move(pending));
        // The swap exchanges the buffers without freeing anything, so the lock is held briefly;
        // the models are released when the local vector goes out of scope, after the unlock.
        written.swap(background_->written);
        lock.unlock();
        background_->queued.notify_one();
    } catch (const std::exception& error) {
        // Unwinding has released the lock by now, which matters because fail calls
        // stop_background, and that takes the same mutex.
        fail("capture failed at model_id=" + std::to_string(model_id) + " (" + relative_path + "): " + error.what());
    }
}

// Runs on whichever thread does the writing. On an error it calls record_failure rather than fail,
// because fail joins the writer thread, and on the writer that would be a thread joining itself.
void ScanCache::write_or_fail(std::int64_t model_id, const std::string& relative_path, const scan::ModelReport& report,
                              const mdl::RelationshipsResult* relationships,
                              const std::optional<std::vector<MasterMatch>>& master_matches) noexcept {
    try {
        write_model(model_id, relative_path, report, relationships, master_matches);
    } catch (const std::exception& error) {
        record_failure("capture failed at model_id=" + std::to_string(model_id) + " (" + relative_path +
                       "): " + error.what());
    }
}

void ScanCache::run_background_writer() {
    Background& background = *background_;
    // The model taken in the previous round. It is kept until the next one, so that handing it
    // back and waiting for more work need a single lock.
    std::optional<PendingModel> done;
    while (true) {
        std::unique_lock lock(background.mutex);
        if (done) {
            background.written.push_back(std::move(*done));
            done.reset();
        }
        // The predicate is tested before sleeping, so a model queued or a stop requested while
        // this thread was busy is noticed although its notification has passed.
        background.queued.wait(lock, [&] { return background.stopping || !background.queue.empty(); });
        // A stop request alone does not end the loop: with two models queued when finish asks for
        // the stop, both are taken first.
        if (background.queue.empty()) {
            return;  // told to stop, and nothing is left
        }
        done.emplace(std::move(background.queue.front()));
        background.queue.pop_front();
        lock.unlock();
        background.taken.notify_one();
        // After a failure the queue still drains, so the scan never waits
        // for room that would not come.
        if (!failed_) {
            write_or_fail(done->model_id, done->relative_path, done->report,
                          done->relationships ? &*done->relationships : nullptr, done->master_matches);
        }
    }
}

// The flag decides what becomes of waiting models: finish passes false and lets them be written,
// while fail and close pass true. A write already under way runs to its end in both cases. This
// must not be called on the writer thread, which would then join itself.
void ScanCache::stop_background(bool drop_queued) noexcept {
    if (!background_) {
        return;
    }
    {
        const std::lock_guard lock(background_->mutex);
        // Set under the mutex, so that the writer cannot test its predicate, miss the change and
        // fall asleep after the notification.
        background_->stopping = true;
        if (drop_queued) {
            background_->queue.clear();
        }
    }
    background_->queued.notify_one();
    background_->writer.join();
    background_.reset();
}

void ScanCache::write_model(std::int64_t model_id, const std::string& relative_path, const scan::ModelReport& report,
                            const mdl::RelationshipsResult* relationships,
                            const std::optional<std::vector<MasterMatch>>& master_matches) {
    if (!connection_ || !statements_) {
        throw SqliteError("cache is not open");
    }
    Statements& st = *statements_;
    // With a batch size of 3, BEGIN runs at models 1, 4 and 7 and COMMIT after 3 and 6; if 7 is
    // the last, finish commits it. An error rolls back the whole open batch, while batches
    // committed earlier stay in the file.
    if (models_since_commit_ == 0) {
        connection_->exec("BEGIN");
    }
    const auto status_row = [&](std::string_view family, const FamilyStatus& status) {
        st.status.bind(1, model_id).bind(2, family).bind(3, status.status).bind(4, status.reason).run();
    };

    st.model.bind(1, model_id)
        .bind(2, relative_path)
        .bind(3, report.mdl_version ? std::optional<std::int64_t>(*report.mdl_version) : std::nullopt)
        .bind(4, scan::parse_status_text(report.parse_status))
        .bind(5, report.ok() ? std::nullopt : std::optional<std::string_view>(report.status_detail))
        .run();

    const FamilyStatus bones = bones_status(report);
    status_row(FAMILY_BONES, bones);
    if (bones.status == ENTITY_OK) {
        for (const scan::BoneObservation& bone : report.bones) {
            st.bone.bind(1, model_id).bind(2, bone.index).bind(3, bone.name).bind(4, std::int64_t{bone.parent_index});
            for (int i = 0; i < 3; ++i) {
                st.bone.bind(5 + i, bone.local_position[static_cast<std::size_t>(i)]);
            }
            for (int i = 0; i < 4; ++i) {
                st.bone.bind(8 + i, bone.local_quaternion[static_cast<std::size_t>(i)]);
            }
            st.bone.run();
        }
    }

    const FamilyStatus flex = flex_status(report);
    status_row(FAMILY_FLEX_UI, flex);
    status_row(FAMILY_RAW_FLEX, flex);
    // Tests usable rather than ok, so a report whose flex status is incomplete still stores the
    // controls and controllers that it holds.
    if (report.usable()) {
        for (const scan::FlexUIControlObservation& control : report.flex_ui_controls) {
            st.flex.bind(1, model_id)
                .bind(2, control.index)
                .bind(3, control.name)
                .bind(4, std::int64_t{control.stereo ? 1 : 0})
                .bind(5, control.remap_type_symbol)
                .bind(6, std::int64_t{control.raw_remap_type})
                .run();
        }
        for (const scan::FlexUIControlObservation& control : report.flex_ui_controls) {
            // A role without a controller gives no row: a control with just left and right yields
            // two rows, and one with just mono yields one.
            const std::pair<std::string_view, const std::optional<std::int64_t>&> roles[] = {
                {"mono", control.mono_controller_index},
                {"left", control.left_controller_index},
                {"right", control.right_controller_index},
                {"nway_value", control.nway_value_controller_index},
            };
            for (const auto& [role, controller] : roles) {
                if (controller) {
                    st.controller_ref.bind(1, model_id).bind(2, control.index).bind(3, role).bind(4, *controller).run();
                }
            }
        }
        for (const scan::RawFlexControllerObservation& controller : report.raw_flex_controllers) {
            st.raw_controller.bind(1, model_id)
                .bind(2, controller.index)
                .bind(3, controller.name)
                .bind(4, controller.type)
                .bind(5, controller.min)
                .bind(6, controller.max)
                .run();
        }
    }

    const FamilyStatus attachments = attachments_status(relationships);
    status_row(FAMILY_ATTACHMENTS, attachments);
    if (attachments.status == ENTITY_OK) {
        for (const mdl::AttachmentRecord& attachment : relationships->attachments) {
            st.attachment.bind(1, model_id)
                .bind(2, attachment.index)
                .bind(3, attachment.name)
                .bind(4, std::int64_t{attachment.flags_raw})
                .bind(5, std::int64_t{attachment.bone_index});
            // Element 0 goes to parameter 6 (local_m00) and element 11 to parameter 17
            // (local_m23), the order in which TransformWriter reads them back.
            for (int i = 0; i < 12; ++i) {
                st.attachment.bind(6 + i, attachment.local_transform[static_cast<std::size_t>(i)]);
            }
            st.attachment.run();
        }
    }

    if (master_matches) {
        // Matches are compared by the text of their group path. When one control has two matches
        // with the same path, the second is skipped, so a single row stands for both.
        std::set<std::tuple<std::string_view, std::int64_t, std::string>> written;
        for (const MasterMatch& match : *master_matches) {
            std::string group_path = common::master_group_path_text(match.group_path);
            if (!written.emplace(match.control_type, match.control_index, group_path).second) {
                continue;
            }
            st.master_match.bind(1, model_id)
                .bind(2, match.control_type)
                .bind(3, match.control_index)
                .bind(4, group_path)
                .run();
        }
    }

    // Counted after the model's last row, so a batch commit cannot fall in the middle of a model.
    ++models_since_commit_;
    if (models_since_commit_ >= batch_size_) {
        connection_->exec("COMMIT");
        models_since_commit_ = 0;
    }
}

void ScanCache::finish() noexcept {
    // The queue is drained before failed_ is looked at, because one of the last queued models may
    // be the one that fails.
    stop_background(false);
    if (failed_ || finished_) {
        return;
    }
    try {
        if (!connection_ || !statements_) {
            throw SqliteError("cache was not started");
        }
        Database& db = *connection_;
        // Commits a last batch that was not full, so the model rows are committed before the
        // status says complete.
        if (db.in_transaction()) {
            db.exec("COMMIT");
        }
        models_since_commit_ = 0;
        Transaction transaction(db);
        statements_->set_metadata.bind(1, SCAN_STATUS_COMPLETE).bind(2, META_SCAN_STATUS).run();
        // Binding and running in one expression keeps the temporary text alive until the statement
        // has run.
        statements_->set_metadata.bind(1, utc_now_text()).bind(2, META_SCAN_COMPLETED_AT).run();
        transaction.commit();
        // Later captures are ignored from here on; the connection stays open until close or the
        // destructor.
        finished_ = true;
    } catch (const std::exception& error) {
        fail(std::string("finish failed: ") + error.what());
    }
}

// Meant for the scan's side, not for the writer thread. The writer is stopped first, since
// record_failure closes the connection it would still be using, and queued models are dropped.
void ScanCache::fail(std::string reason) noexcept {
    stop_background(true);
    record_failure(std::move(reason));
}

void ScanCache::record_failure(std::string reason) noexcept {
    // The first failure is kept; one that follows from it must not replace its reason.
    if (failed_) {
        return;
    }
    failed_ = true;
    failure_reason_ = std::move(reason);
    if (connection_) {
        try {
            if (connection_->in_transaction()) {
                connection_->exec("ROLLBACK");
            }
        } catch (...) {
            // Closing discards whatever the rollback could not.
        }
    }
    close_connection();
}

void ScanCache::close() noexcept {
    stop_background(true);
    close_connection();
}

void ScanCache::close_connection() noexcept {
    // SQLite keeps a connection open while statements on it are not finalized, so they go first.
    statements_.reset();
    if (connection_) {
        connection_->close();
        connection_.reset();
    }
    models_since_commit_ = 0;
}

// Compares whole path components: with the root /data/models, the file
// /data/models/props/crate.mdl gives props/crate.mdl, while /data/models2/crate.mdl is not below
// the root and gives crate.mdl. Neither path is made absolute or normalized here, so both have to
// be spelled the same way.
std::string cache_relative_path(const fs::path& model_path, const std::optional<fs::path>& target_root) {
    const std::string own_name = common::path_text(model_path.filename());
    if (!target_root) {
        return own_name;
    }
    auto model_part = model_path.begin();
    for (const fs::path& root_part : *target_root) {
        if (root_part.empty()) {
            continue;  // the trailing separator of "folder/"
        }
        if (model_part == model_path.end() || *model_part != root_part) {
            return own_name;
        }
        ++model_part;
    }
    std::string relative;
    for (; model_part != model_path.end(); ++model_part) {
        if (!relative.empty()) {
            relative += '/';
        }
        relative += model_part->string();
    }
    // The relative part is empty when the model path equals the root, and the file name is used
    // then.
    return relative.empty() ? own_name : relative;
}

// Gives one match per declaration: a bone name declared in three groups yields three entries with
// the same bone index.
std::vector<MasterMatch> compute_master_matches(const scan::ModelReport& report,
                                                const scan::MasterIndex& master_index) {
    std::vector<MasterMatch> matches;
    if (!report.usable()) {
        return matches;
    }
    for (const scan::BoneObservation& bone : report.bones) {
        if (bone.has_usable_literal()) {
            for (const scan::MasterEntry& entry : master_index.declarations(*bone.name)) {
                matches.push_back({"BONE", bone.index, entry.group_path});
            }
        }
    }
    // Stricter than write_model, which stores the controls of any usable report: those of an
    // incomplete report are stored without matches.
    if (report.ok()) {
        for (const scan::FlexUIControlObservation& control : report.flex_ui_controls) {
            if (control.has_usable_literal()) {
                for (const scan::MasterEntry& entry : master_index.declarations(*control.name)) {
                    matches.push_back({"FLEX", control.index, entry.group_path});
                }
            }
        }
    }
    return matches;
}

void CaptureOrchestrator::on_model_report(const scan::ModelReportView& view, const mdl::ModelFile& model,
                                          const scan::MasterIndex* master_index) noexcept {
    if (cache.failed()) {
        return;
    }
    // The number is taken before anything can throw, so a report that gets this far uses one up
    // and the error message below can name it.
    const std::int64_t model_id = next_model_id++;
    try {
        scan::ModelReport report = scan::owned(view);
        const std::string relative_path = cache_relative_path(report.source_path, target_root);
        std::optional<mdl::RelationshipsResult> relationships;
        if (report.usable()) {
            relationships = mdl::extract_attachments(model);  // the cache keeps only these
        }
        std::optional<std::vector<MasterMatch>> matches;
        if (master_index != nullptr) {
            matches = compute_master_matches(report, *master_index);
        }
        // The report is moved away here, so the path and the matches have to be worked out from it
        // beforehand.
        cache.capture_model(model_id, relative_path, std::move(report), relationships ? &*relationships : nullptr,
                            std::move(matches));
    } catch (const std::exception& error) {
        cache.fail("capture orchestration failed at model_id=" + std::to_string(model_id) + ": " + error.what());
    }
}

scan::ScanModelHook CaptureOrchestrator::hook() {
    // The hook holds a plain pointer to this orchestrator, which must stay at its address and
    // outlive the hook.
    return [this](const scan::ModelReportView& report, const mdl::ModelFile& model,
                  const scan::MasterIndex* master_index) { on_model_report(report, model, master_index); };
}

}  // namespace korvel::capture
