#pragma once
// A plain value as comparisons and record listings show it: absent, a truth
// value, an integer, a real, a text, a byte string, a sequence in square or
// round brackets, a named record, or a file path. Identity keys are values
// too: a plain name is a text, a compound key a round sequence.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace korvel::common {

struct Value;

enum class Bracket { square, round };

struct Sequence {
    Bracket bracket = Bracket::square;
    std::vector<Value> items;
};

struct Bytes {
    std::string bytes;
};

struct Record {
    std::string type_name;
    std::vector<std::pair<std::string, Value>> fields;
};

struct Value {
    using Data = std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, Sequence, Record,
                              std::filesystem::path>;
    Data data;

    Value() = default;
    Value(std::nullopt_t) {}
    Value(bool value) : data(value) {}
    Value(int value) : data(static_cast<std::int64_t>(value)) {}
    Value(std::int64_t value) : data(value) {}
    Value(std::uint32_t value) : data(static_cast<std::int64_t>(value)) {}
    Value(double value) : data(value) {}
    Value(std::string value) : data(std::move(value)) {}
    Value(const char* value) : data(std::string(value)) {}
    Value(Bytes value) : data(std::move(value)) {}
    Value(Sequence value) : data(std::move(value)) {}
    Value(Record value) : data(std::move(value)) {}
    Value(std::filesystem::path value) : data(std::move(value)) {}

    template <typename T>
    Value(const std::optional<T>& value) {
        if (value) {
            *this = Value(*value);
        }
    }

    [[nodiscard]] bool absent() const { return std::holds_alternative<std::monostate>(data); }
};

// Exact equality: same kind and equal parts; a real that is not a number
// equals nothing, itself included.
[[nodiscard]] bool operator==(const Value& a, const Value& b);
[[nodiscard]] bool operator==(const Sequence& a, const Sequence& b);
[[nodiscard]] bool operator==(const Bytes& a, const Bytes& b);
[[nodiscard]] bool operator==(const Record& a, const Record& b);

[[nodiscard]] Value square_sequence(std::vector<Value> items);
[[nodiscard]] Value round_sequence(std::vector<Value> items);

}  // namespace korvel::common
