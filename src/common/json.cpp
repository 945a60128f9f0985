/*
 * Builds JSON values and turns them into text, either whole or streamed one member at a time. Both
 * routes share the same recursive writer, which dispatches on the value's type and passes the
 * nesting depth down for indentation. The streaming writer keeps just two flags, for whether a
 * comma is due in the object and in the current array. It does not check call order: elements
 * belong between begin_array and end_array, and finish comes last.
 */
#include "common/json.h"

#include "common/text_forms.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace korvel::common {

// The value must already be an array, as from Json::array(); on any other kind, null included,
// std::get throws std::bad_variant_access.
Json& Json::push(Json value) {
    std::get<Array>(value_).push_back(std::move(value));
    return *this;
}

// Needs an object in the same way. Keys are not compared, so setting one twice writes two members.
Json& Json::set(std::string key, Json value) {
    std::get<Object>(value_).emplace_back(std::move(key), std::move(value));
    return *this;
}

std::string json_string(std::string_view utf8) {
    std::string out = "\"";
    for (const char ch : utf8) {
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (static_cast<unsigned char>(ch) < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(ch));
                    out += buffer;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

namespace {

std::string json_real(double value) {
    // Handled first because printf-style or shortest-digit forms of these values are not the
    // tokens wanted here.
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-Infinity" : "Infinity";
    }
    return shortest_real(value);
}

void write(std::string& out, const Json& node, int indent, int depth);

// An indent of 0 adds nothing, which keeps the text on one line; indent 2 at depth 3 gives a line
// break and 6 blanks.
void newline(std::string& out, int indent, int depth) {
    if (indent > 0) {
        out += '\n';
        out.append(static_cast<std::size_t>(indent * depth), ' ');
    }
}

void write_array(std::string& out, const Json::Array& items, int indent, int depth) {
    if (items.empty()) {
        out += "[]";
        return;
    }
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            // The blank after the comma is for one-line output only; when indenting, a line break
            // follows and the blank would trail.
            out += indent > 0 ? "," : ", ";
        }
        newline(out, indent, depth + 1);
        write(out, items[i], indent, depth + 1);
    }
    // Back at the container's own depth, so the bracket lines up with the line that opened it.
    newline(out, indent, depth);
    out += ']';
}

void write_object(std::string& out, const Json::Object& members, int indent, int depth) {
    if (members.empty()) {
        out += "{}";
        return;
    }
    out += '{';
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) {
            out += indent > 0 ? "," : ", ";
        }
        newline(out, indent, depth + 1);
        out += json_string(members[i].first);
        out += ": ";
        write(out, members[i].second, indent, depth + 1);
    }
    newline(out, indent, depth);
    out += '}';
}

void write(std::string& out, const Json& node, int indent, int depth) {
    const auto& value = node.value();
    if (std::holds_alternative<std::nullptr_t>(value)) {
        out += "null";
    } else if (const auto* b = std::get_if<bool>(&value)) {
        out += *b ? "true" : "false";
    } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        out += std::to_string(*i);
    } else if (const auto* d = std::get_if<double>(&value)) {
        out += json_real(*d);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        out += json_string(*s);
    } else if (const auto* a = std::get_if<Json::Array>(&value)) {
        write_array(out, *a, indent, depth);
    } else {
        // Object is the one alternative left. A kind added to Json::Value needs its own branch
        // above, or std::get throws here.
        write_object(out, std::get<Json::Object>(value), indent, depth);
    }
}

}  // namespace

// With indent 0, a member "a" holding 1 and 2 gives {"a": [1, 2]}.
std::string to_json_text(const Json& document, int indent) {
    std::string out;
    write(out, document, indent, 0);
    return out;
}

JsonObjectWriter::JsonObjectWriter(std::ostream& out, int indent) : out_(out), indent_(indent) { out_ << '{'; }

void JsonObjectWriter::separate(bool first, int depth) {
    std::string text = first ? "" : (indent_ > 0 ? "," : ", ");
    newline(text, indent_, depth);
    out_ << text;
}

void JsonObjectWriter::member(std::string_view key, const Json& value) {
    separate(first_member_, 1);
    first_member_ = false;
    std::string text = json_string(key) + ": ";
    // Depth 1 is the member's own level, so nested values indent as they would in to_json_text.
    write(text, value, indent_, 1);
    out_ << text;
}

void JsonObjectWriter::begin_array(std::string_view key) {
    separate(first_member_, 1);
    first_member_ = false;
    // Reset for each array, or a second one would open with a comma.
    first_element_ = true;
    out_ << json_string(key) << ": [";
}

void JsonObjectWriter::element(const Json& value) {
    // Elements sit two levels deep, inside the array inside the object.
    separate(first_element_, 2);
    first_element_ = false;
    std::string text;
    write(text, value, indent_, 2);
    out_ << text;
}

void JsonObjectWriter::end_array() {
    // No element was written, so the bracket closes at once as "[]", matching write_array.
    if (first_element_) {
        out_ << ']';
        return;
    }
    std::string text;
    newline(text, indent_, 1);
    out_ << text << ']';
}

void JsonObjectWriter::finish() {
    std::string text;
    // An object without members likewise closes as "{}".
    if (!first_member_) {
        newline(text, indent_, 0);
    }
    out_ << text << '}';
}

}  // namespace korvel::common
