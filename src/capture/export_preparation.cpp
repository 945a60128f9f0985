/*
 * Fills in the model-space transforms of a finished cache, adds the indexes, checks the result and
 * copies the file out. The export status in the metadata table ties the steps together:
 * run_preparation sets it to preparing and, once validation has passed, to ready;
 * prepare_for_export puts it back to raw after an error; publish_export refuses a cache that is
 * not ready. TransformWriter takes one model after another, bones before attachments, because an
 * attachment's matrix is built on the derived pose of its bone.
 */
#include "capture/export_preparation.h"

#include "capture/cache_schema.h"
#include "capture/scan_cache.h"
#include "capture/sqlite_db.h"
#include "common/text_file.h"
#include "common/text_forms.h"
#include "mdl/bind_pose.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace korvel::capture {

namespace fs = std::filesystem;

namespace {

// A missing key gives nullopt, which equals no text, so callers compare the result directly with
// the status they expect.
std::optional<std::string> read_metadata(Database& db, std::string_view key) {
    Statement query = db.prepare("SELECT value FROM metadata WHERE key = ?");
    query.bind(1, key);
    if (!query.step()) {
        return std::nullopt;
    }
    return query.optional_text(0);
}

// An UPDATE changes nothing when the key has no row; ScanCache::begin inserts the rows for the
// keys written here.
void write_metadata(Database& db, std::string_view key, std::string_view value) {
    db.prepare("UPDATE metadata SET value = ? WHERE key = ?").bind(1, value).bind(2, key).run();
}

}  // namespace

namespace {

// Reads, derives and writes the transforms of every model, one at a time.
class TransformWriter {
public:
    // The methods below address columns and parameters by position, so a change to a column list
    // has to be carried into them: the row id, for example, is column 9 of a bone and column 14 of
    // an attachment.
    explicit TransformWriter(Database& db)
        : bones_(db.prepare("SELECT bone_index, parent_index, local_pos_x, local_pos_y, local_pos_z, local_quat_x, "
                            "local_quat_y, local_quat_z, local_quat_w, rowid FROM bones WHERE model_id = ? "
                            "ORDER BY bone_index")),
          update_bone_(db.prepare("UPDATE bones SET model_pos_x = ?, model_pos_y = ?, model_pos_z = ?, "
                                  "model_quat_x = ?, model_quat_y = ?, model_quat_z = ?, model_quat_w = ?, "
                                  "transform_status = ? WHERE rowid = ?")),
          attachments_(db.prepare("SELECT attachment_index, bone_index, local_m00, local_m01, local_m02, local_m03, "
                                  "local_m10, local_m11, local_m12, local_m13, local_m20, local_m21, local_m22, "
                                  "local_m23, rowid FROM attachments WHERE model_id = ? ORDER BY attachment_index")),
          update_attachment_(db.prepare(
              "UPDATE attachments SET model_m00 = ?, model_m01 = ?, model_m02 = ?, model_m03 = ?, model_m10 = ?, "
              "model_m11 = ?, model_m12 = ?, model_m13 = ?, model_m20 = ?, model_m21 = ?, model_m22 = ?, "
              "model_m23 = ?, transform_status = ? WHERE rowid = ?")) {}

    void prepare_model(std::int64_t model_id) {
        read_bones(model_id);
        const std::vector<mdl::BonePose> transforms = mdl::derive_bone_poses(rows_);
        std::unordered_map<std::int64_t, const mdl::BonePose*> by_index;
        by_index.reserve(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            write_bone(row_ids_[i], transforms[i]);
            // The map points into transforms, which stays unchanged until write_attachments is
            // done. If a bone index occurs twice, emplace keeps the first bone.
            by_index.emplace(rows_[i].bone_index, &transforms[i]);
        }
        write_attachments(model_id, by_index);
    }

private:
    // Rows are updated by their row ids: one lookup in the table rather than
    // one in its key index and one in the table.
    void read_bones(std::int64_t model_id) {
        // The vectors are reused for every model; without clearing, the previous model's bones
        // would be derived and written again.
        rows_.clear();
        row_ids_.clear();
        bones_.bind(1, model_id);
        while (bones_.step()) {
            mdl::PoseBone row;
            row.bone_index = bones_.integer(0);
            row.parent_index = bones_.optional_integer(1);
            row.local_position = {bones_.real(2), bones_.real(3), bones_.real(4)};
            row.local_quaternion = {bones_.real(5), bones_.real(6), bones_.real(7), bones_.real(8)};
            rows_.push_back(row);
            row_ids_.push_back(bones_.integer(9));
        }
        // SQLite refuses new bindings on a statement that was stepped and not reset, so this
        // readies it for the next model.
        bones_.reset();
    }

    void write_bone(std::int64_t row_id, const mdl::BonePose& transform) {
        if (transform.model) {
            const mdl::Pose& pose = *transform.model;
            for (int i = 0; i < 3; ++i) {
                update_bone_.bind(1 + i, pose.position[static_cast<std::size_t>(i)]);
            }
            for (int i = 0; i < 4; ++i) {
                update_bone_.bind(4 + i, pose.orientation[static_cast<std::size_t>(i)]);
            }
        } else {
            // A bone without a model pose gets NULL in all seven columns, so model_pos_x alone
            // tells whether there is a pose; validate_prepared relies on that.
            for (int i = 1; i <= 7; ++i) {
                update_bone_.bind_null(i);
            }
        }
        update_bone_.bind(8, transform_status_text(transform.status)).bind(9, row_id).run();
    }

    void write_attachments(std::int64_t model_id,
                           const std::unordered_map<std::int64_t, const mdl::BonePose*>& bones_by_index) {
        // Results are gathered first and written after the SELECT has ended, so that no attachment
        // row is updated while the query still walks the same table.
        struct Pending {
            std::int64_t row_id;
            std::optional<std::array<double, 12>> model;
        };
        std::vector<Pending> pending;
        attachments_.bind(1, model_id);
        while (attachments_.step()) {
            Pending item{attachments_.integer(14), std::nullopt};
            const auto bone_index = attachments_.optional_integer(1);
            // A NULL bone index and an index that no bone has both give end(), and the attachment
            // then gets no matrix.
            const auto bone = bone_index ? bones_by_index.find(*bone_index) : bones_by_index.end();
            if (bone != bones_by_index.end() && bone->second->status == mdl::PoseStatus::ok && bone->second->model) {
                std::array<double, 12> local{};
                // Element i is column 2 + i: m00 is column 2 and m23 is column 13. A NULL element
                // counts as 0.0.
                for (int i = 0; i < 12; ++i) {
                    local[static_cast<std::size_t>(i)] = attachments_.optional_real(2 + i).value_or(0.0);
                }
                item.model = mdl::attachment_model_matrix(*bone->second->model, local);
            }
            pending.push_back(item);
        }
        attachments_.reset();
        for (const Pending& item : pending) {
            for (int i = 0; i < 12; ++i) {
                if (item.model) {
                    update_attachment_.bind(1 + i, (*item.model)[static_cast<std::size_t>(i)]);
                } else {
                    update_attachment_.bind_null(1 + i);
                }
            }
            // Whatever kept the matrix from being built, the attachment gets the same status; if
            // the bone exists, its own row holds the more exact reason.
            update_attachment_.bind(13, item.model ? TRANSFORM_OK : TRANSFORM_UNAVAILABLE_PARENT)
                .bind(14, item.row_id)
                .run();
        }
    }

    Statement bones_;
    Statement update_bone_;
    Statement attachments_;
    Statement update_attachment_;
    std::vector<mdl::PoseBone> rows_;
    std::vector<std::int64_t> row_ids_;
};

common::Value text_value(const Statement& row, int column) {
    return row.is_null(column) ? common::Value() : common::Value(row.text(column));
}

// Keeps NULL apart from 0, for instance the row id that foreign_key_check leaves NULL for a table
// without row ids.
common::Value integer_value(const Statement& row, int column) {
    return row.is_null(column) ? common::Value() : common::Value(row.integer(column));
}

std::int64_t count_of(Database& db, std::string_view sql) {
    Statement query = db.prepare(sql);
    return query.step() ? query.integer(0) : 0;
}

void validate_prepared(Database& db) {
    {
        // SQLite answers an intact database with the single row "ok" and otherwise with
        // descriptions of the problems, the first of which goes into the message.
        Statement integrity = db.prepare("PRAGMA integrity_check");
        if (!integrity.step()) {
            throw PreparationError("integrity_check failed: None");
        }
        if (integrity.is_null(0) || integrity.text(0) != "ok") {
            throw PreparationError("integrity_check failed: " +
                                   common::value_text(common::round_sequence({text_value(integrity, 0)})));
        }
    }
    {
        // Gives one row per violation: child table, row id, parent table and the number of the
        // foreign key. They are collected so that one message lists them together.
        Statement foreign = db.prepare("PRAGMA foreign_key_check");
        std::vector<common::Value> rows;
        while (foreign.step()) {
            rows.push_back(common::round_sequence({text_value(foreign, 0), integer_value(foreign, 1),
                                                   text_value(foreign, 2), integer_value(foreign, 3)}));
        }
        if (!rows.empty()) {
            throw PreparationError("foreign_key_check found violations: " +
                                   common::value_text(common::square_sequence(std::move(rows))));
        }
    }
    const std::int64_t models = count_of(db, "SELECT COUNT(*) FROM models");
    if (models > 0) {
        // A model counts once, however many families it has rows for. With 120 models and status
        // rows for 118 of them, the message says 118 of 120.
        const std::int64_t covered = count_of(db, "SELECT COUNT(DISTINCT model_id) FROM model_entity_status");
        if (covered != models) {
            throw PreparationError("model_entity_status coverage mismatch: " + std::to_string(covered) + " of " +
                                   std::to_string(models) + " models have status rows");
        }
    }
    // Both bone checks in one pass over the table.
    Statement bone_counts = db.prepare(
        "SELECT COALESCE(SUM(transform_status = 'not_prepared'), 0), "
        "COALESCE(SUM((transform_status = 'ok') <> (model_pos_x IS NOT NULL)), 0) FROM bones");
    // SUM over no rows is NULL, hence the COALESCE for a cache without bones. The second sum
    // counts rows whose status and pose disagree: 'ok' with a NULL model_pos_x is 1 <> 0 and adds
    // 1, while another status with NULL is 0 <> 0 and adds nothing.
    const bool counted = bone_counts.step();
    const std::int64_t raw_bones = counted ? bone_counts.integer(0) : 0;
    const std::int64_t inconsistent = counted ? bone_counts.integer(1) : 0;
    if (raw_bones > 0) {
        throw PreparationError(std::to_string(raw_bones) + " bone rows still not_prepared");
    }
    const std::int64_t raw_attachments =
        count_of(db, "SELECT COUNT(*) FROM attachments WHERE transform_status = 'not_prepared'");
    if (raw_attachments > 0) {
        throw PreparationError(std::to_string(raw_attachments) + " attachment rows still not_prepared");
    }
    if (inconsistent > 0) {
        throw PreparationError(std::to_string(inconsistent) +
                               " bone rows have transform_status/model-value inconsistency");
    }
}

void run_preparation(Database& db, const PreparationProgress& progress, const common::StopRequest* stop) {
    if (read_metadata(db, META_SCAN_STATUS) != SCAN_STATUS_COMPLETE) {
        throw PreparationError("scan is not complete; cannot prepare an in-progress cache");
    }
    // Written outside the transactions below, so it stays visible if the process dies during the
    // work. A cache that was ready before loses that status here and is prepared anew.
    write_metadata(db, META_EXPORT_STATUS, EXPORT_STATUS_PREPARING);

    {
        // One transaction covers all models, so an error or a stop leaves no model with new
        // transforms.
        Transaction transaction(db);
        std::vector<std::int64_t> model_ids;
        Statement models = db.prepare("SELECT model_id FROM models ORDER BY model_id");
        while (models.step()) {
            model_ids.push_back(models.integer(0));
        }
        TransformWriter writer(db);
        const auto total = static_cast<std::int64_t>(model_ids.size());
        for (std::int64_t done = 0; done < total; ++done) {
            common::stop_if_requested(stop);
            writer.prepare_model(model_ids[static_cast<std::size_t>(done)]);
            if (progress) {
                progress(done + 1, total);
            }
        }
        common::stop_if_requested(stop);
        transaction.commit();
    }
    {
        Transaction transaction(db);
        // The indexes are committed before validation, so a failed validation leaves them in the
        // cache and the next preparation runs these statements over existing indexes.
        for (const std::string_view index : EXPORT_INDEXES) {
            db.exec(index);
        }
        transaction.commit();
    }
    common::stop_if_requested(stop);
    validate_prepared(db);
    common::stop_if_requested(stop);
    {
        // Status and time change together, so no reader finds a newly ready cache with the old
        // time.
        Transaction transaction(db);
        write_metadata(db, META_EXPORT_STATUS, EXPORT_STATUS_READY);
        write_metadata(db, META_EXPORT_PREPARED_AT, utc_now_text());
        transaction.commit();
    }
}

}  // namespace

void prepare_for_export(const fs::path& cache_path, const PreparationProgress& progress,
                        const common::StopRequest* stop) {
    // Declared outside the try so that the handler can reach it. It stays empty when opening
    // fails, and then no status is reset.
    std::optional<Database> db;
    try {
        db.emplace(cache_path, false);
        use_scratch_settings(*db);
        run_preparation(*db, progress, stop);
    } catch (const std::exception& error) {
        if (db) {
            try {
                // The rollback comes first, because a status written inside the open transaction
                // would be undone with it.
                if (db->in_transaction()) {
                    db->exec("ROLLBACK");
                }
                write_metadata(*db, META_EXPORT_STATUS, EXPORT_STATUS_RAW);
            } catch (...) {
                // The cache stays as it is; the next preparation starts over.
            }
        }
        // These two types reach the caller unchanged; other exceptions are wrapped so that their
        // text survives in a PreparationError.
        if (dynamic_cast<const PreparationError*>(&error) != nullptr ||
            dynamic_cast<const common::Stopped*>(&error) != nullptr) {
            throw;
        }
        throw PreparationError(std::string("preparation failed: ") + error.what());
    }
}

void publish_export(const fs::path& cache_path, const fs::path& destination_path) {
    bool ready = false;
    try {
        std::error_code ec;
        if (fs::is_regular_file(cache_path, ec)) {
            Database db(cache_path, false);
            // The connection ends with this block, before the bytes of the file are copied below.
            ready = read_metadata(db, META_EXPORT_STATUS) == EXPORT_STATUS_READY;
        }
    } catch (const std::exception&) {
        ready = false;
    }
    if (!ready) {
        throw PreparationError("cache is not in a ready state; cannot publish");
    }
    // Published like every other export: the user's file, not a copy of the
    // private cache's permissions.
    common::write_file_copy(destination_path, cache_path);
}

void export_scan_cache(const fs::path& cache_path, const fs::path& destination_path, bool prepared,
                       const common::StopRequest* stop) {
    if (!prepared) {
        prepare_for_export(cache_path, {}, stop);
    }
    // A stop seen here leaves a freshly prepared cache ready, so a later call can pass `prepared`
    // as true.
    common::stop_if_requested(stop);
    publish_export(cache_path, destination_path);
}

}  // namespace korvel::capture
