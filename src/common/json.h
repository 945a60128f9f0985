#pragma once
// A small ordered JSON document and its writer. The layout is fixed: members
// in insertion order, 2-blank indentation, non-ASCII written as is, reals in
// their shortest round-trip form, NaN and infinities as bare tokens.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace korvel::common {

class Json {
public:
    using Array = std::vector<Json>;
    using Object = std::vector<std::pair<std::string, Json>>;

    Json() = default;  // null
    Json(std::nullptr_t) {}
    Json(bool value) : value_(value) {}
    Json(int value) : value_(static_cast<std::int64_t>(value)) {}
    Json(std::int64_t value) : value_(value) {}
    Json(std::uint32_t value) : value_(static_cast<std::int64_t>(value)) {}
    Json(std::size_t value) : value_(static_cast<std::int64_t>(value)) {}
    Json(double value) : value_(value) {}
    Json(std::string value) : value_(std::move(value)) {}
    Json(std::string_view value) : value_(std::string(value)) {}
    Json(const char* value) : value_(std::string(value)) {}
    Json(Array value) : value_(std::move(value)) {}
    Json(Object value) : value_(std::move(value)) {}

    template <typename T>
    static Json optional(const std::optional<T>& value) {
        return value ? Json(*value) : Json();
    }

    [[nodiscard]] static Json array() { return Json(Array{}); }
    [[nodiscard]] static Json object() { return Json(Object{}); }

    // Appends to an array, or adds a member to an object.
    Json& push(Json value);
    Json& set(std::string key, Json value);

    using Value = std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, Array, Object>;
    [[nodiscard]] const Value& value() const { return value_; }

private:
    Value value_ = nullptr;
};

// The document as text, with `indent` blanks per level (0 writes one line).
[[nodiscard]] std::string to_json_text(const Json& document, int indent = 2);

// Writes one JSON object to a stream a member at a time, laid out exactly as
// to_json_text lays out the whole document, so that a large document (a
// scan's models) is never held whole: each value, or each element of an array
// member, is built, written and let go.
class JsonObjectWriter {
public:
    explicit JsonObjectWriter(std::ostream& out, int indent = 2);

    void member(std::string_view key, const Json& value);
    // An array member whose elements follow one by one, up to end_array.
    void begin_array(std::string_view key);
    void element(const Json& value);
    void end_array();
    // Closes the object.
    void finish();

private:
    void separate(bool first, int depth);

    std::ostream& out_;
    int indent_;
    bool first_member_ = true;
    bool first_element_ = true;
};

// A JSON string literal with the standard escapes and non-ASCII kept.
[[nodiscard]] std::string json_string(std::string_view utf8);

}  // namespace korvel::common
