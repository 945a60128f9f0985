// The SVG of a skeleton read back: every drawn bone at its exact composed
// position (y negated), names, classes and paint, and text that XML can carry.

#include "presentation/skeleton_svg.h"
#include "mdl/model_file.h"
#include "support/model_builder.h"
#include "support/svg_reading.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace korvel::presentation {
namespace {

using testing::BoneSpec;
using testing::ModelSpec;
using testing::svg_elements;
using testing::svg_number;
using testing::SvgElement;

// A small character standing along z: turned root, a tall spine, two arms
// with their own turns, and a bone below a broken link that must not appear.
Skeleton character() {
    // The square root of one half in two components gives a unit quaternion, since 0.5 + 0.5 = 1;
    // arm_L's 0.6 and 0.8 do the same, since 0.36 + 0.64 = 1. Keep any changed turn at unit
    // length.
    const float half = std::sqrt(0.5F);
    ModelSpec blueprint;
    // List position is the bone index that parent refers to: pelvis 0, spine 1, arm_L 2, hand_L 3,
    // arm_R 4, lost 5. Other tests select index 2 and count the drawn bones, so inserting or
    // reordering entries changes their expected values. Parent 42 has no entry in this list of
    // six.
    blueprint.bones = {BoneSpec{.name = "pelvis", .pos = {0.5F, -2, 40}, .quat = {0, 0, half, half}},
                       BoneSpec{.name = "spine", .parent = 0, .pos = {0, 0.25F, 30}, .quat = {half, 0, 0, half}},
                       BoneSpec{.name = "arm_L", .parent = 1, .pos = {7.125F, 1, -3}, .quat = {0, 0.6F, 0, 0.8F}},
                       BoneSpec{.name = "hand_L", .parent = 2, .pos = {9, 0.1F, 0}},
                       BoneSpec{.name = "arm_R", .parent = 1, .pos = {-7.125F, 1, -3}},
                       BoneSpec{.name = "lost", .parent = 42, .pos = {1, 1, 1}}};
    // The bones pass through real model bytes and the extractor instead of being filled in by
    // hand, so these tests also depend on the builder and the parser agreeing.
    const mdl::BoneExtractionResult table =
        mdl::extract_bones(mdl::model_from_bytes("m.mdl", testing::build_model(blueprint)));
    return build_skeleton(table.bones);
}

// Filters by XML tag, not by bone name. Document order is kept, and the result holds copies, so it
// does not depend on the input list.
std::vector<SvgElement> named(const std::vector<SvgElement>& elements, const std::string& name) {
    std::vector<SvgElement> kept;
    for (const SvgElement& element : elements) {
        if (element.name == name) {
            kept.push_back(element);
        }
    }
    return kept;
}

TEST(SkeletonSvg, EveryDrawnBoneIsAtItsExactProjectedPosition) {
    const Skeleton skeleton = character();
    for (const SkeletonView view : SKELETON_VIEWS) {
        SCOPED_TRACE(std::string(skeleton_view_name(view)));
        const std::vector<SvgElement> elements = svg_elements(skeleton_svg(skeleton, view, std::nullopt, "m"));
        const std::vector<SvgElement> lines = named(elements, "line");
        const std::vector<SvgElement> circles = named(elements, "circle");
        // Six bones go in and lost is left out, which leaves five circles. A line joins a bone to
        // its parent, so the pelvis has none and four lines remain.
        ASSERT_EQ(lines.size(), 4U);
        ASSERT_EQ(circles.size(), 5U);
        for (const SvgElement& circle : circles) {
            // data-index leads back to the entry in skeleton.bones, so the check does not depend
            // on the order in which circles are drawn. A missing attribute makes at() throw, which
            // fails the test.
            const auto bone = static_cast<std::size_t>(std::stoll(circle.attributes.at("data-index")));
            const SkeletonBone& expected = skeleton.bones[bone];
            EXPECT_EQ(circle.title, expected.name);
            EXPECT_EQ(circle.attributes.at("data-bone"), expected.name);
            const Point2 at = project(expected.position, view, skeleton.up);
            // The comparison is exact, without a tolerance, so the coordinates must be written
            // with enough digits to read back as the same number.
            EXPECT_EQ(svg_number(circle, "cx"), at.x);
            // SVG's y axis grows downwards while the projection's grows upwards, hence the minus
            // sign.
            EXPECT_EQ(svg_number(circle, "cy"), -at.y);
        }
        for (const SvgElement& line : lines) {
            const auto bone = static_cast<std::size_t>(std::stoll(line.attributes.at("data-index")));
            const SkeletonBone& expected = skeleton.bones[bone];
            EXPECT_EQ(line.attributes.at("data-bone"), expected.name);
            // A line belongs to its child bone: it starts at the parent and ends at the bone named
            // in data-bone. The parent is used directly as an index, which relies on a line being
            // drawn just for bones that have a parent.
            const Point2 from =
                project(skeleton.bones[static_cast<std::size_t>(expected.parent)].position, view, skeleton.up);
            const Point2 to = project(expected.position, view, skeleton.up);
            EXPECT_EQ(svg_number(line, "x1"), from.x);
            EXPECT_EQ(svg_number(line, "y1"), -from.y);
            EXPECT_EQ(svg_number(line, "x2"), to.x);
            EXPECT_EQ(svg_number(line, "y2"), -to.y);
        }
        // The root element comes first in document order. The size checks above have already
        // stopped the test if the list were empty, so front() is valid here.
        const SvgElement& svg = elements.front();
        ASSERT_EQ(svg.name, "svg");
        EXPECT_EQ(svg.attributes.at("data-left-out"), "1");
        EXPECT_EQ(svg.attributes.at("data-view"), skeleton_view_name(view));
        // No up axis is passed to skeleton_svg; it comes from the skeleton itself, the same value
        // that project() is given above.
        EXPECT_EQ(svg.attributes.at("data-up"), "z");
    }
}

TEST(SkeletonSvg, TheViewBoxHoldsEveryJointWithUpAsUp) {
    const Skeleton skeleton = character();
    const std::vector<SvgElement> elements = svg_elements(skeleton_svg(skeleton, SkeletonView::front, {}, "m"));
    // The four numbers must be separated by spaces. If one fails to parse, the width or height
    // stays 0, and no joint can then lie strictly between the two edges, so a malformed box cannot
    // pass.
    std::istringstream box(elements.front().attributes.at("viewBox"));
    double x = 0, y = 0, width = 0, height = 0;
    box >> x >> y >> width >> height;
    for (const SvgElement& circle : named(elements, "circle")) {
        // The comparisons are strict, so a joint exactly on the edge fails: the box needs some
        // margin around the outermost joints.
        EXPECT_GT(svg_number(circle, "cx"), x);
        EXPECT_LT(svg_number(circle, "cx"), x + width);
        EXPECT_GT(svg_number(circle, "cy"), y);
        EXPECT_LT(svg_number(circle, "cy"), y + height);
    }
    // The pelvis is the lowest joint: the largest y once up is negated.
    double lowest = y;
    // The search starts from the top edge of the box, which every joint lies below, so the first
    // circle already replaces it. The pelvis is at height 40 and gets cy -40; the other joints are
    // higher and have smaller values.
    std::string lowest_name;
    for (const SvgElement& circle : named(elements, "circle")) {
        if (svg_number(circle, "cy") > lowest) {
            lowest = svg_number(circle, "cy");
            lowest_name = circle.title;
        }
    }
    EXPECT_EQ(lowest_name, "pelvis");
}

TEST(SkeletonSvg, TheLitBoneAndItsChainHaveTheirOwnClasses) {
    // arm_L lit: its joint and its line to hand_L; the lines up to the
    // pelvis are its chain.
    const Skeleton skeleton = character();
    // The 2 is the index of arm_L in character().
    const std::vector<SvgElement> elements = svg_elements(skeleton_svg(skeleton, SkeletonView::front, 2, "m"));
    std::map<std::string, std::string> line_classes;
    std::map<std::string, std::string> joint_classes;
    for (const SvgElement& element : elements) {
        // Other elements, such as the svg root, also pick joint_classes here, but the condition
        // below keeps them from being stored.
        auto& classes = element.name == "line" ? line_classes : joint_classes;
        if (element.name == "line" || element.name == "circle") {
            classes[element.attributes.at("data-bone")] = element.attributes.at("class");
        }
    }
    // Lines are keyed by their child bone. The line named hand_L is lit because it leaves the
    // selected arm_L, while arm_L's own line leads up to the spine and so counts as chain.
    EXPECT_EQ(line_classes,
              (std::map<std::string, std::string>{
                  {"spine", "bone chain"}, {"arm_L", "bone chain"}, {"hand_L", "bone lit"}, {"arm_R", "bone muted"}}));
    EXPECT_EQ(joint_classes, (std::map<std::string, std::string>{{"pelvis", "joint chain"},
                                                                 {"spine", "joint chain"},
                                                                 {"arm_L", "joint lit"},
                                                                 {"hand_L", "joint muted"},
                                                                 {"arm_R", "joint muted"}}));
    // The lit joint is drawn last, over everything else.
    EXPECT_EQ(elements.back().name, "circle");
    // SVG paints in document order, so being last is what puts the lit joint on top.
    EXPECT_EQ(elements.back().attributes.at("data-bone"), "arm_L");
}

// The role that an element's class names.
BoneRole role_of(const SvgElement& element) {
    // The role must be the last word of the class. The leading space in each word makes it match
    // whole words only: "bone lit" gives lit, and a bare "bone" falls through to plain.
    const std::string& classes = element.attributes.at("class");
    for (const auto& [word, role] : {std::pair{" lit", BoneRole::lit}, std::pair{" chain", BoneRole::chain},
                                     std::pair{" muted", BoneRole::muted}}) {
        if (classes.ends_with(word)) {
            return role;
        }
    }
    return BoneRole::plain;
}

TEST(SkeletonSvg, EveryElementCarriesItsOwnPaint) {
    // Renderers that ignore a style block must still draw the colours.
    const Skeleton skeleton = character();
    // Runs once with nothing selected, where every line is plain, and once with arm_L selected.
    for (const std::optional<std::int64_t> selected : {std::optional<std::int64_t>(), std::optional<std::int64_t>(2)}) {
        SCOPED_TRACE(selected ? "lit" : "plain");
        const std::string svg = skeleton_svg(skeleton, SkeletonView::side, selected, "m");
        EXPECT_EQ(svg.find("<style"), std::string::npos);
        std::map<BoneRole, double> widths;
        for (const SvgElement& element : svg_elements(svg)) {
            if (element.name == "line") {
                const BoneRole role = role_of(element);
                EXPECT_EQ(element.attributes.at("stroke"), line_colour(role));
                EXPECT_EQ(element.attributes.at("stroke-linecap"), "round");
                // One width is kept per role, the last one seen.
                widths[role] = svg_number(element, "stroke-width");
            } else if (element.name == "circle") {
                const BoneRole role = role_of(element);
                EXPECT_EQ(element.attributes.at("fill"), joint_colour(role));
                // Only the lit joint has an outline; on the others the stroke attribute must be
                // absent altogether.
                EXPECT_EQ(element.attributes.contains("stroke"), role == BoneRole::lit);
                if (role == BoneRole::lit) {
                    EXPECT_EQ(element.attributes.at("stroke"), LIT_OUTLINE_COLOUR);
                    EXPECT_GT(svg_number(element, "stroke-width"), 0.0);
                }
            }
        }
        if (selected) {
            // at() throws for a role that was never drawn, so this also proves that lit, chain and
            // muted lines all occur.
            EXPECT_GT(widths.at(BoneRole::lit), widths.at(BoneRole::chain));
            EXPECT_GT(widths.at(BoneRole::chain), widths.at(BoneRole::muted));
        } else {
            EXPECT_GT(widths.at(BoneRole::plain), 0.0);
        }
    }
}

TEST(SkeletonSvg, NamesAreWrittenSoThatXmlReadsThemBack) {
    // The apostrophe stays as it is, which is fine in element text and in double-quoted
    // attributes.
    EXPECT_EQ(xml_text("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c'");
    // An XML parser turns a raw tab or line break inside an attribute into a space, so these are
    // written as numeric references that survive reading.
    EXPECT_EQ(xml_text("tab\there\nline\r"), "tab&#9;here&#10;line&#13;");
    // XML 1.0 allows neither the control character 7 nor U+FFFF, even as a reference, so each
    // becomes the replacement character U+FFFD.
    EXPECT_EQ(xml_text(std::string("bell\x07") + "\xEF\xBF\xBF"), "bell\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(xml_text("Kopf \xC3\xBC"), "Kopf \xC3\xBC");

    ModelSpec blueprint;
    blueprint.bones = {BoneSpec{.name = "<root & \"co\">"}};
    const mdl::BoneExtractionResult table =
        mdl::extract_bones(mdl::model_from_bytes("m.mdl", testing::build_model(blueprint)));
    // The model name holds an ampersand as well, so both it and the bone name must be escaped for
    // the document to parse.
    const auto elements = svg_elements(skeleton_svg(build_skeleton(table.bones), SkeletonView::top, {}, "a & b"));
    const std::vector<SvgElement> circles = named(elements, "circle");
    ASSERT_EQ(circles.size(), 1U);
    EXPECT_EQ(circles[0].title, "<root & \"co\">");
    EXPECT_EQ(circles[0].attributes.at("data-bone"), "<root & \"co\">");
}

}  // namespace
}  // namespace korvel::presentation
