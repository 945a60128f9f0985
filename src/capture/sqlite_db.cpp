/*
 * Wraps the SQLite C API in owning objects and turns its error codes into SqliteError. A Database
 * opens the file and prepares Statements; a Statement is bound, stepped and read, then reset for
 * the next values. A Transaction sends its BEGIN, COMMIT and ROLLBACK through the Database it
 * refers to, which has to outlive it. Handles are moved, not copied, and a moved-from object holds
 * null, which closing and finalising accept.
 */
#include "capture/sqlite_db.h"

#include "common/path_text.h"

#include <sqlite3.h>

#include <utility>

namespace korvel::capture {

namespace {

// The connection's message describes its most recent failed call, so raise before making another
// call on it.
[[noreturn]] void raise(sqlite3* connection, int code) {
    const char* message = connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(code);
    throw SqliteError(message != nullptr ? message : sqlite3_errstr(code));
}

}  // namespace

Database::Database(const std::filesystem::path& path, bool create) {
    // Before SQLite's first use: no allocation statistics, which would take a
    // global lock on every allocation of every connection.
    static const bool configured = [] {
        // SQLite accepts this setting only before it is initialised; the static makes it run once,
        // ahead of the first open.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
    // A connection is used by one thread at a time (the capture hands it to
    // its writer thread and back), so SQLite's per-call locking is not needed.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int code = sqlite3_open_v2(common::path_text(path).c_str(), &handle_, flags, nullptr);
    if (code != SQLITE_OK) {
        // A failed open usually still yields a handle. Its message is copied before the close
        // because the text belongs to the connection.
        const std::string message = handle_ != nullptr ? sqlite3_errmsg(handle_) : sqlite3_errstr(code);
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
        throw SqliteError(message);
    }
    sqlite3_extended_result_codes(handle_, 0);
    exec("PRAGMA foreign_keys = ON");
    exec("PRAGMA journal_mode = DELETE");
}

Database::~Database() { close(); }

void use_scratch_settings(Database& db) {
    db.exec("PRAGMA synchronous = OFF");
    // A negative size is in KiB: 65536 KiB is 64 MiB.
    db.exec("PRAGMA cache_size = -65536");
}

Database::Database(Database&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void Database::exec(std::string_view sql) {
    // The C call needs a terminating zero, which a string_view does not promise.
    const std::string text(sql);
    const int code = sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        raise(handle_, code);
    }
}

Statement Database::prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    // The length is passed, so no terminated copy is needed. Only the first statement in the text
    // is compiled.
    const int code = sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (code != SQLITE_OK) {
        raise(handle_, code);
    }
    return {handle_, statement};
}

// Autocommit is switched off by BEGIN and comes back with COMMIT or ROLLBACK, so 0 means a
// transaction is open.
bool Database::in_transaction() const { return handle_ != nullptr && sqlite3_get_autocommit(handle_) == 0; }

void Database::close() noexcept {
    if (handle_ != nullptr) {
        // The v2 form tolerates statements not yet finalised: the connection is then released with
        // the last of them.
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
    }
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement::Statement(Statement&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)), statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(statement_);
        connection_ = std::exchange(other.connection_, nullptr);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

void Statement::check(int code) const {
    if (code != SQLITE_OK) {
        raise(connection_, code);
    }
}

Statement& Statement::bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(statement_, index, value));
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check(sqlite3_bind_double(statement_, index, value));
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the view may end before the
    // statement runs.
    check(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bind_null(int index) {
    check(sqlite3_bind_null(statement_, index));
    return *this;
}

bool Statement::step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        return false;
    }
    raise(connection_, code);
}

// Resets on both paths, so one failed row leaves the statement ready for new values. The error's
// message is already copied when reset() runs.
void Statement::run() {
    try {
        while (step()) {
        }
    } catch (...) {
        reset();
        throw;
    }
    reset();
}

void Statement::reset() noexcept {
    sqlite3_reset(statement_);
    // sqlite3_reset keeps the bound values; clearing them makes a parameter left unbound NULL
    // instead of the previous run's value.
    sqlite3_clear_bindings(statement_);
}

int Statement::column_count() const { return sqlite3_column_count(statement_); }

bool Statement::is_null(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

double Statement::real(int column) const { return sqlite3_column_double(statement_, column); }

std::string Statement::text(int column) const {
    // Text before size: reading the text may convert the value, and the size then counts the
    // converted bytes. Building from the size also keeps embedded zero bytes.
    const auto* bytes = sqlite3_column_text(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)) : "";
}

std::optional<std::int64_t> Statement::optional_integer(int column) const {
    // SQLite reads NULL as 0, so the type is checked first to tell the two apart.
    return is_null(column) ? std::nullopt : std::optional(integer(column));
}

std::optional<double> Statement::optional_real(int column) const {
    return is_null(column) ? std::nullopt : std::optional(real(column));
}

std::optional<std::string> Statement::optional_text(int column) const {
    return is_null(column) ? std::nullopt : std::optional(text(column));
}

// If BEGIN fails, the constructor raises and the destructor does not run, so nothing is rolled
// back.
Transaction::Transaction(Database& database) : database_(database) { database_.exec("BEGIN"); }

Transaction::~Transaction() {
    if (open_) {
        try {
            database_.exec("ROLLBACK");
        } catch (...) {
            // Nothing more can be done: the connection will discard it on close.
        }
    }
}

void Transaction::commit() {
    database_.exec("COMMIT");
    // Reached only when COMMIT succeeded; after a failed one the destructor still rolls back.
    open_ = false;
}

}  // namespace korvel::capture
