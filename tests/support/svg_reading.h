#pragma once
// Reads back the elements of an SVG drawing that the skeleton writer makes:
// one element per line, its attributes, and the text of a <title> inside it.
// Enough to check a drawing's numbers and names, not a general XML reader.

#include <map>
#include <string>
#include <vector>

namespace korvel::testing {

struct SvgElement {
    std::string name;                               // "line", "circle", "svg"
    std::map<std::string, std::string> attributes;  // entities resolved
    std::string title;                              // of a <title> child, entities resolved
};

[[nodiscard]] std::vector<SvgElement> svg_elements(const std::string& svg);

// An attribute read as a double; fails the test when it is missing.
[[nodiscard]] double svg_number(const SvgElement& element, const std::string& attribute);

}  // namespace korvel::testing
