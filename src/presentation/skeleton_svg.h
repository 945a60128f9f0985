#pragma once
// One view of a skeleton as an SVG document in model units: the viewBox
// spans the drawn joints (up is up: y is the negated picture up), each drawn
// bone below a root is a <line> from its parent's joint to its own with
// data-bone naming it, and each drawn bone a <circle> with the name as its
// <title>. Every element carries its own stroke and fill as attributes, as
// some renderers ignore a <style> block. With a selected bone, its chain up
// to the root has the class "chain", the bone itself (its joint and the
// lines to its children) "lit", and every other element "muted".

#include "presentation/skeleton_drawing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::presentation {

[[nodiscard]] std::string skeleton_svg(const Skeleton& skeleton, SkeletonView view,
                                       std::optional<std::int64_t> selected, std::string_view title);

// Text for XML content and double-quoted attributes: markup characters as
// entities, tab and line breaks as character references, and the code
// points XML cannot carry at all as U+FFFD.
[[nodiscard]] std::string xml_text(std::string_view utf8);

}  // namespace korvel::presentation
