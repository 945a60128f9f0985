#pragma once
// A small ordered JSON document and its writer. The layout is fixed: members
// in insertion order, 2-blank indentation, non-ASCII written as is, reals in
// their shortest round-trip form, NaN and infinities as bare tokens.

#include <cstdint>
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

// A JSON string literal with the standard escapes and non-ASCII kept.
[[nodiscard]] std::string json_string(std::string_view utf8);

}  // namespace korvel::common
