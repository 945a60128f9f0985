/*
 * Picks elements out of the drawing line by line with regular expressions, so an element must
 * start its line and stand whole on it. Values and titles have their entities resolved before they
 * are stored, and svg_number then looks a value up in the parsed element.
 */
#include "support/svg_reading.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

namespace korvel::testing {

namespace {

std::string resolve_entities(const std::string& text) {
    static const std::vector<std::pair<std::string, std::string>> entities = {
        {"&lt;", "<"},   {"&gt;", ">"},   {"&quot;", "\""}, {"&#9;", "\t"},
        {"&#10;", "\n"}, {"&#13;", "\r"}, {"&amp;", "&"}};
    std::string out;
    // One pass that never reads its own output again: "&amp;lt;" becomes "&lt;" and stays so. An
    // ampersand that starts no listed entity is copied as it is.
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [entity, character] : entities) {
            if (text.compare(i, entity.size(), entity) == 0) {
                out += character;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

std::vector<SvgElement> svg_elements(const std::string& svg) {
    static const std::regex element(R"(^<([a-z]+)((?:\s+[A-Za-z0-9-]+="[^"]*")*)\s*/?>(?:<title>([^<]*)</title>)?)");
    static const std::regex attribute(R"(([A-Za-z0-9-]+)="([^"]*)\")");
    std::vector<SvgElement> elements;
    std::istringstream lines(svg);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        // Closing tags, indented lines and plain text do not match and are passed over.
        if (!std::regex_search(line, match, element)) {
            continue;
        }
        SvgElement parsed;
        parsed.name = match[1];
        parsed.title = resolve_entities(match[3]);
        // A named copy, because the regex iterator below points into this string while it runs.
        const std::string attributes = match[2];
        for (auto it = std::sregex_iterator(attributes.begin(), attributes.end(), attribute);
             it != std::sregex_iterator(); ++it) {
            parsed.attributes[(*it)[1]] = resolve_entities((*it)[2]);
        }
        elements.push_back(std::move(parsed));
    }
    return elements;
}

double svg_number(const SvgElement& element, const std::string& attribute) {
    const auto found = element.attributes.find(attribute);
    if (found == element.attributes.end()) {
        // The failure is not fatal: the test goes on with 0.0.
        ADD_FAILURE() << element.name << " has no " << attribute;
        return 0.0;
    }
    return std::strtod(found->second.c_str(), nullptr);
}

}  // namespace korvel::testing
