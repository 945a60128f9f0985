#include "capture/scan_cache.h"

#include "capture/cache_schema.h"
#include "common/text_forms.h"

#include <chrono>
#include <utility>

namespace korvel::capture {

namespace fs = std::filesystem;

// Every statement of a capture, prepared once when the cache begins.
struct ScanCache::Statements {
    explicit Statements(Database& db) : set_metadata(db.prepare("UPDATE metadata SET value = ? WHERE key = ?")) {}

    Statement set_metadata;
};

std::string utc_now_text() { return common::utc_timestamp(std::chrono::system_clock::now()); }

ScanCache::ScanCache(fs::path path, std::int64_t batch_size) : path_(std::move(path)), batch_size_(batch_size) {}

ScanCache::~ScanCache() { close(); }

void ScanCache::begin(std::string_view scanner_version, std::string_view scan_id, bool master_loaded) noexcept {
    if (failed_ || finished_ || connection_) {
        return;
    }
    try {
        if (path_.has_parent_path()) {
            fs::create_directories(path_.parent_path());
        }
        connection_.emplace(path_, true);
        Database& db = *connection_;
        for (const std::string_view table : SCHEMA_TABLES) {
            db.exec(table);
        }
        const std::string started = utc_now_text();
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

void ScanCache::finish() noexcept {
    if (failed_ || finished_) {
        return;
    }
    try {
        if (!connection_ || !statements_) {
            throw SqliteError("cache was not started");
        }
        Database& db = *connection_;
        if (db.in_transaction()) {
            db.exec("COMMIT");
        }
        models_since_commit_ = 0;
        Transaction transaction(db);
        statements_->set_metadata.bind(1, SCAN_STATUS_COMPLETE).bind(2, META_SCAN_STATUS).run();
        statements_->set_metadata.bind(1, utc_now_text()).bind(2, META_SCAN_COMPLETED_AT).run();
        transaction.commit();
        finished_ = true;
    } catch (const std::exception& error) {
        fail(std::string("finish failed: ") + error.what());
    }
}

void ScanCache::fail(std::string reason) noexcept {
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
    close();
}

void ScanCache::close() noexcept {
    statements_.reset();
    if (connection_) {
        connection_->close();
        connection_.reset();
    }
    models_since_commit_ = 0;
}

}  // namespace korvel::capture
