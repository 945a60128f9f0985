/*
 * Turns one view of a skeleton into an SVG string: the bones are projected into a figure, the
 * selection gives each bone a role, the figure's bounds give the sizes, and lines and circles are
 * then appended layer by layer. Coordinates stay in model units, so strokes and radii are scaled
 * from the drawing's extent and y is negated only as it is written. Bone numbers index the
 * skeleton and the roles without a bounds check, so figure and roles must come from the same
 * skeleton. Bone names, title and notes pass through xml_text.
 */
#include "presentation/skeleton_svg.h"

#include "common/text_forms.h"
#include "common/unicode.h"

#include <algorithm>
#include <vector>

namespace korvel::presentation {

namespace {

// Reals round-trip exactly, so a reader recovers the composed positions.
std::string number(double value) { return common::shortest_real(value); }

// SVG's y grows downwards: the up axis is negated (0.0 - y gives +0 for 0).
double down(double up) { return 0.0 - up; }

// The leading space lets the word follow "bone" or "joint" inside the class attribute: a lit joint
// gets "joint lit", a plain one just "joint".
std::string_view role_classes(BoneRole role) {
    switch (role) {
        case BoneRole::muted:
            return " muted";
        case BoneRole::chain:
            return " chain";
        case BoneRole::lit:
            return " lit";
        case BoneRole::plain:
            break;
    }
    return "";
}

// The drawing's sizes in model units, from its larger extent.
struct Sizes {
    // Margin added on each side of the drawn joints, so that circles and strokes at the edge are
    // not clipped.
    double pad = 1.0;
    double stroke = 0.1;
    // Radius of a circle, as is lit_joint.
    double joint = 0.3;
    double lit_joint = 0.8;
};

// The chain drawn twice as wide as a plain line, the lit bone three times.
double stroke_width(const Sizes& sizes, BoneRole role) {
    switch (role) {
        case BoneRole::chain:
            return sizes.stroke * 2.0;
        case BoneRole::lit:
            return sizes.stroke * 3.0;
        case BoneRole::plain:
        case BoneRole::muted:
            break;
    }
    return sizes.stroke;
}

Sizes sizes_for(const std::optional<Bounds>& bounds) {
    double extent = 0.0;
    if (bounds) {
        extent = std::max(bounds->max_x - bounds->min_x, bounds->max_y - bounds->min_y);
    }
    if (!(extent > 0.0)) {
        extent = 10.0;
    }
    // Filled in the order of the fields of Sizes, so reordering those would swap sizes silently.
    // An extent of 200 gives pad 10, stroke 0.5, joint about 1.43 and lit joint 4.
    return {extent * 0.05, extent / 400.0, extent / 140.0, extent / 50.0};
}

// Negating y swaps top and bottom, so the upper edge comes from max_y. With x from -10 to 10, y
// from 0 to 80 and a pad of 4, the four numbers are -14, -84, 28 and 88.
std::string view_box(const std::optional<Bounds>& bounds, double pad) {
    const Bounds box = bounds.value_or(Bounds{});
    return number(box.min_x - pad) + " " + number(down(box.max_y) - pad) + " " +
           number(box.max_x - box.min_x + 2.0 * pad) + " " + number(box.max_y - box.min_y + 2.0 * pad);
}

// The index goes with the name because a name may be empty and so cannot identify a bone by
// itself.
std::string bone_attributes(const Skeleton& skeleton, std::int64_t bone) {
    return " data-bone=\"" + xml_text(skeleton.bones[static_cast<std::size_t>(bone)].name) + "\" data-index=\"" +
           std::to_string(bone) + "\"";
}

// The role is the segment's, not the bone's own: a line from the lit joint to a child is lit, yet
// its data-bone names the child.
void append_segment(std::string& out, const Skeleton& skeleton, const SkeletonSegment& segment, BoneRole role,
                    const Sizes& sizes) {
    out += "<line class=\"bone" + std::string(role_classes(role)) + "\"" + bone_attributes(skeleton, segment.bone) +
           " x1=\"" + number(segment.from.x) + "\" y1=\"" + number(down(segment.from.y)) + "\" x2=\"" +
           number(segment.to.x) + "\" y2=\"" + number(down(segment.to.y)) + "\" stroke=\"" +
           std::string(line_colour(role)) + "\" stroke-width=\"" + number(stroke_width(sizes, role)) +
           "\" stroke-linecap=\"round\"/>\n";
}

// The fill of a joint, and for the lit one its outline.
std::string joint_paint(BoneRole role, const Sizes& sizes) {
    std::string paint = " fill=\"" + std::string(joint_colour(role)) + "\"";
    // The outline is centred on the circle's edge, so it adds half a stroke to the radius, still
    // well within the pad.
    if (role == BoneRole::lit) {
        paint += " stroke=\"" + std::string(LIT_OUTLINE_COLOUR) + "\" stroke-width=\"" + number(sizes.stroke) + "\"";
    }
    return paint;
}

void append_joint(std::string& out, const Skeleton& skeleton, const SkeletonJoint& joint, BoneRole role,
                  const Sizes& sizes) {
    const std::string& name = skeleton.bones[static_cast<std::size_t>(joint.bone)].name;
    out += "<circle class=\"joint" + std::string(role_classes(role)) + "\"" + bone_attributes(skeleton, joint.bone) +
           " cx=\"" + number(joint.at.x) + "\" cy=\"" + number(down(joint.at.y)) + "\" r=\"" +
           number(role == BoneRole::lit ? sizes.lit_joint : sizes.joint) + "\"" + joint_paint(role, sizes) +
           "><title>" + xml_text(name) + "</title></circle>\n";
}

}  // namespace

// Works on code points, since U+FFFE and U+FFFF take several bytes in UTF-8 and could not be
// matched byte by byte.
std::string xml_text(std::string_view utf8) {
    std::string out;
    for (const char32_t c : common::to_code_points(utf8)) {
        switch (c) {
            case U'&':
                out += "&amp;";
                break;
            case U'<':
                out += "&lt;";
                break;
            case U'>':
                out += "&gt;";
                break;
            case U'"':
                out += "&quot;";
                break;
            // A parser turns a raw tab or line break in an attribute into a space; a character
            // reference survives.
            case U'\t':
                out += "&#9;";
                break;
            case U'\n':
                out += "&#10;";
                break;
            case U'\r':
                out += "&#13;";
                break;
            default:
                // Tab, line feed and carriage return were taken above, so the test below 0x20
                // meets only controls that XML 1.0 forbids.
                common::append_utf8(out, c < 0x20 || c == 0xFFFE || c == 0xFFFF ? U'\uFFFD' : c);
        }
    }
    return out;
}

std::string skeleton_svg(const Skeleton& skeleton, SkeletonView view, std::optional<std::int64_t> selected,
                         std::string_view title) {
    const SkeletonFigure figure = project_skeleton(skeleton, view);
    const std::vector<BoneRole> roles = bone_roles(skeleton, selected);
    const Sizes sizes = sizes_for(figure.bounds);
    // Looked up by bone number, not by position in the figure, because the figure skips bones that
    // are not drawn.
    const auto role_of = [&roles](std::int64_t bone) { return roles[static_cast<std::size_t>(bone)]; };

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + view_box(figure.bounds, sizes.pad) +
           "\" data-view=\"" + std::string(skeleton_view_name(view)) + "\" data-up=\"" +
           std::string(up_axis_name(skeleton.up)) + "\" data-left-out=\"" + std::to_string(skeleton.left_out) + "\">\n";
    out += "<title>" + xml_text(title) + "</title>\n";
    for (const std::string& note : skeleton_notes(skeleton)) {
        out += "<desc>" + xml_text(note) + "</desc>\n";
    }
    // The chain over the muted bones it crosses, and the lit bone over all.
    for (const int layer : {0, 1, 2}) {
        // SVG paints in document order, so within a layer the joints come after the segments and
        // cover the line ends.
        for (const SkeletonSegment& segment : figure.segments) {
            const BoneRole role = segment_role(roles, segment);
            // An element is written in the one pass that matches its layer; a role with a layer
            // outside 0 to 2 would vanish from the picture.
            if (draw_layer(role) == layer) {
                append_segment(out, skeleton, segment, role, sizes);
            }
        }
        for (const SkeletonJoint& joint : figure.joints) {
            if (draw_layer(role_of(joint.bone)) == layer) {
                append_joint(out, skeleton, joint, role_of(joint.bone), sizes);
            }
        }
    }
    out += "</svg>\n";
    return out;
}

}  // namespace korvel::presentation
