#pragma once
// A thin owner of SQLite connections and prepared statements, so that the
// rest of the capture code never handles the C API's raw pointers, error
// codes or finalisation. Every value goes in through a bound parameter.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace korvel::capture {

// An error reported by SQLite; the message is SQLite's own text.
class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Statement;

// One open connection, with foreign keys on and the rollback journal in mode
// DELETE, so that a closed file is one self-contained database.
class Database {
public:
    // Opens the file; `create` allows a new file to be made.
    Database(const std::filesystem::path& path, bool create);
    ~Database();
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs SQL text without parameters (schema, pragmas, transactions).
    void exec(std::string_view sql);
    [[nodiscard]] Statement prepare(std::string_view sql);
    [[nodiscard]] bool in_transaction() const;
    // Closes the connection, ignoring errors; later calls do nothing.
    void close() noexcept;

private:
    sqlite3* handle_ = nullptr;
};

// Settings for a database that is thrown away whenever its work fails (the
// scan cache): its writes need no sync to disk, and a larger page cache keeps
// the B-tree pages being written in memory.
void use_scratch_settings(Database& db);

class Statement {
public:
    Statement(sqlite3* connection, sqlite3_stmt* statement) : connection_(connection), statement_(statement) {}
    ~Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, as in SQL text.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view text);
    Statement& bind_null(int index);
    template <typename T>
    Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind_null(index);
    }

    // Advances to the next row: true while a row is available.
    [[nodiscard]] bool step();
    // Runs a statement that yields no rows.
    void run();
    // Makes the statement ready to run again with new values.
    void reset() noexcept;

    [[nodiscard]] int column_count() const;
    [[nodiscard]] bool is_null(int column) const;
    [[nodiscard]] std::int64_t integer(int column) const;
    [[nodiscard]] double real(int column) const;
    [[nodiscard]] std::string text(int column) const;
    [[nodiscard]] std::optional<std::int64_t> optional_integer(int column) const;
    [[nodiscard]] std::optional<double> optional_real(int column) const;
    [[nodiscard]] std::optional<std::string> optional_text(int column) const;

private:
    void check(int code) const;

    sqlite3* connection_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

// A transaction rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Database& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& database_;
    bool open_ = true;
};

}  // namespace korvel::capture
