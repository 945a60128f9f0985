/*
 * Checks the JSON text built from a document in memory and the text streamed member by member,
 * which must agree exactly. The expected strings fix the layout, number format and escapes, so a
 * change in spacing or member order fails here.
 */
#include "common/json.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <sstream>

namespace korvel::common {
namespace {

TEST(JsonWriter, UsesTheFixedIndentedLayout) {
    Json inner = Json::object();
    inner.set("b", Json::array());
    inner.set("c", Json::object());
    Json list = Json::array();
    list.push(1);
    list.push(0.5);
    list.push(Json());
    Json doc = Json::object();
    // z is set before a and must be written first: members keep the order in which they were set,
    // not alphabetical order.
    doc.set("z", "first");
    doc.set("a", std::move(list));
    doc.set("nested", std::move(inner));
    doc.set("flag", false);
    EXPECT_EQ(to_json_text(doc),
              "{\n"
              "  \"z\": \"first\",\n"
              "  \"a\": [\n"
              "    1,\n"
              "    0.5,\n"
              "    null\n"
              "  ],\n"
              "  \"nested\": {\n"
              "    \"b\": [],\n"
              "    \"c\": {}\n"
              "  },\n"
              "  \"flag\": false\n"
              "}");
}

TEST(JsonWriter, WritesRealsShortestAndNonFiniteAsBareTokens) {
    Json list = Json::array();
    list.push(1.0);
    // Widening 0.1f to double keeps the float's rounding error, hence 0.10000000149011612 and not
    // 0.1. Whole reals keep a ".0", which tells 1.0 from an integer such as -7.
    list.push(static_cast<double>(0.1f));
    list.push(1e+16);
    // Standard JSON has no such tokens, so a strict parser would refuse this text.
    list.push(std::numeric_limits<double>::quiet_NaN());
    list.push(std::numeric_limits<double>::infinity());
    list.push(-std::numeric_limits<double>::infinity());
    list.push(std::int64_t{-7});
    EXPECT_EQ(to_json_text(list, 0), "[1.0, 0.10000000149011612, 1e+16, NaN, Infinity, -Infinity, -7]");
}

TEST(JsonWriter, EscapesStringsAndKeepsNonAscii) {
    EXPECT_EQ(json_string("a\"b\\c\nd\re\tf\bg\fh"), "\"a\\\"b\\\\c\\nd\\re\\tf\\bg\\fh\"");
    EXPECT_EQ(json_string(std::string("\x01\x1f", 2)), "\"\\u0001\\u001f\"");
    // Only control characters below 0x20 are escaped; 0x7f passes through as it is.
    EXPECT_EQ(json_string("\x7f"), "\"\x7f\"");
    EXPECT_EQ(json_string("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
}

TEST(JsonWriter, WritesAbsentOptionalsAsNull) {
    Json doc = Json::object();
    doc.set("absent", Json::optional(std::optional<int>{}));
    doc.set("present", Json::optional(std::optional<int>{3}));
    EXPECT_EQ(to_json_text(doc), "{\n  \"absent\": null,\n  \"present\": 3\n}");
}

// The streamed object reads exactly as the whole document would: members,
// empty and nested arrays written element by element, in both layouts.
TEST(JsonObjectWriter, WritesWhatTheWholeDocumentWouldBe) {
    // set and push can be chained, which lets a nested value be built in one expression. It is
    // used twice per layout, once streamed and once in the whole document.
    const Json nested = Json::object().set("k", Json::array().push(1).push("two")).set("e", Json::object());
    for (const int indent : {2, 0}) {
        std::ostringstream streamed;
        JsonObjectWriter writer(streamed, indent);
        writer.member("first", "a");
        // An array closed without an element must come out as [] in both layouts, with no line
        // break inside.
        writer.begin_array("none");
        writer.end_array();
        writer.begin_array("items");
        writer.element(nested);
        writer.element(Json());
        writer.end_array();
        writer.member("last", 3);
        writer.finish();

        Json items = Json::array();
        items.push(nested);
        items.push(Json());
        const Json whole =
            Json::object().set("first", "a").set("none", Json::array()).set("items", std::move(items)).set("last", 3);
        EXPECT_EQ(streamed.str(), to_json_text(whole, indent)) << "indent " << indent;
    }
    std::ostringstream empty;
    // Finishing without a single member must still write both braces.
    JsonObjectWriter(empty).finish();
    EXPECT_EQ(empty.str(), "{}");
}

}  // namespace
}  // namespace korvel::common
