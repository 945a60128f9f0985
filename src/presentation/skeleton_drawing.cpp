/*
 * Turns a model's bone table into a flat line drawing of its skeleton. Bones are first linked into
 * a hierarchy with composed positions, then projected onto two model axes for a chosen view, then
 * scaled and moved into a pixel rectangle, where joints can be hit-tested and near-identical marks
 * thinned out. Highlighting runs alongside: a control is resolved to a bone index, which gives
 * each bone a role, and roles decide colours and layers. Bone indices tie the stages together, but
 * a joint's place in a figure is not its bone index once bones have been left out.
 */
#include "presentation/skeleton_drawing.h"

#include "common/path_text.h"
#include "common/text_forms.h"
#include "mdl/bone_context.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_set>

namespace korvel::presentation {

namespace {

// A negative index would wrap to a huge number, so callers rule out -1 (no parent) before
// converting.
std::size_t at(std::int64_t index) { return static_cast<std::size_t>(index); }

bool is_finite(const mdl::Vec3& position) {
    return std::isfinite(position[0]) && std::isfinite(position[1]) && std::isfinite(position[2]);
}

// A coordinate snapped to a grid of 1/`per_pixel` pixels, in 16 bits; a
// figure fitted to a widget lies well inside that range.
std::uint64_t snapped(double pixels, double per_pixel) {
    // The clamp comes before the narrowing, since converting an out-of-range double to a 16-bit
    // integer is undefined. Going through the signed type and then the unsigned one keeps a
    // negative cell inside 16 bits: -1 becomes 0xFFFF rather than 64 set bits that would spill
    // over the neighbouring fields of a packed key.
    const double cell = std::clamp(std::round(pixels * per_pixel), -32768.0, 32767.0);
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(cell));
}

// The indices whose key was not seen before, in their order.
std::vector<std::size_t> first_of_each(const std::vector<std::size_t>& indices,
                                       const std::function<std::uint64_t(std::size_t)>& key) {
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(indices.size());
    std::vector<std::size_t> kept;
    for (const std::size_t index : indices) {
        // insert reports true only for a new key, so among duplicates the earliest index in the
        // caller's order wins.
        if (seen.insert(key(index)).second) {
            kept.push_back(index);
        }
    }
    return kept;
}

// Only widens the box, so the bounds must already hold a real point; callers seed them with the
// first point, as starting from zeros would wrongly pull in the origin.
void include(Bounds& bounds, Point2 point) {
    bounds.min_x = std::min(bounds.min_x, point.x);
    bounds.min_y = std::min(bounds.min_y, point.y);
    bounds.max_x = std::max(bounds.max_x, point.x);
    bounds.max_y = std::max(bounds.max_y, point.y);
}

// One axis of a view's picture: the model axis it shows and whether it
// runs against it.
struct PictureAxis {
    // Index into a position and into AXIS_NAMES: 0 is x, 1 is y, 2 is z.
    std::size_t model_axis = 0;
    bool reversed = false;
};

struct ViewAxes {
    PictureAxis across;  // to the right
    PictureAxis up;      // up the picture
};

constexpr std::array<std::string_view, 3> AXIS_NAMES{"x", "y", "z"};

// The views with z up, and the same views turned a quarter about x for y up.
ViewAxes view_axes(SkeletonView view, UpAxis up) {
    // The quarter turn keeps x, puts y where z was, and puts reversed z where y was. So the side
    // view's across axis goes from y to reversed z, and the top view's up axis does the same.
    if (up == UpAxis::y) {
        switch (view) {
            case SkeletonView::side:
                return {{2, true}, {1, false}};
            case SkeletonView::top:
                return {{0, false}, {2, true}};
            case SkeletonView::front:
                break;
        }
        return {{0, false}, {1, false}};
    }
    switch (view) {
        case SkeletonView::side:
            return {{1, false}, {2, false}};
        case SkeletonView::top:
            return {{0, false}, {1, false}};
        case SkeletonView::front:
            break;
    }
    return {{0, false}, {2, false}};
}

// 0.0 - v rather than -v, so that a zero stays +0 and is written "0".
double along(const mdl::Vec3& position, PictureAxis axis) {
    const double value = position[axis.model_axis];
    return axis.reversed ? 0.0 - value : value;
}

// The longer of the drawn joints' y and z extents; z on a tie.
UpAxis longer_of_y_and_z(const std::vector<SkeletonBone>& bones) {
    std::optional<Bounds> extent;  // x holds model y, y holds model z
    for (const SkeletonBone& bone : bones) {
        if (!bone.drawn) {
            continue;
        }
        const Point2 yz{bone.position[1], bone.position[2]};
        if (!extent) {
            extent = Bounds{yz.x, yz.y, yz.x, yz.y};
        }
        include(*extent, yz);
    }
    // The strict comparison sends ties, and skeletons with no drawn bone, to z. With y from 0 to
    // 72 and z from -10 to 10, 72 > 20 picks y.
    if (extent && extent->max_x - extent->min_x > extent->max_y - extent->min_y) {
        return UpAxis::y;
    }
    return UpAxis::z;
}

}  // namespace

// parse_skeleton_view matches against these texts, so changing one also changes the input it
// accepts.
std::string_view skeleton_view_name(SkeletonView view) {
    switch (view) {
        case SkeletonView::side:
            return "side";
        case SkeletonView::top:
            return "top";
        case SkeletonView::front:
            break;
    }
    return "front";
}

std::string_view skeleton_view_label(SkeletonView view) {
    switch (view) {
        case SkeletonView::side:
            return "Side";
        case SkeletonView::top:
            return "Top";
        case SkeletonView::front:
            break;
    }
    return "Front";
}

std::string_view up_axis_name(UpAxis up) { return up == UpAxis::y ? "y" : "z"; }

// Built from the same axes that project uses, so the wording follows the drawing. The side view
// with y up gives "z to the left, y up".
std::string skeleton_view_axes(SkeletonView view, UpAxis up) {
    const ViewAxes axes = view_axes(view, up);
    return std::string(AXIS_NAMES[axes.across.model_axis]) +
           (axes.across.reversed ? " to the left, " : " to the right, ") + std::string(AXIS_NAMES[axes.up.model_axis]) +
           (axes.up.reversed ? " down" : " up");
}

// The match is exact and case-sensitive: "side" is accepted, "Side" gives nothing.
std::optional<SkeletonView> parse_skeleton_view(std::string_view name) {
    for (const SkeletonView view : SKELETON_VIEWS) {
        if (skeleton_view_name(view) == name) {
            return view;
        }
    }
    return std::nullopt;
}

Skeleton build_skeleton(const std::vector<mdl::BoneRecord>& bones) {
    const mdl::BoneHierarchy hierarchy = mdl::build_bone_hierarchy(bones);
    Skeleton skeleton;
    skeleton.bones.resize(bones.size());
    // Breadth-first, so a parent is settled before its children: a bone is
    // drawn when its parent is, or when it is a true root (a raw parent of
    // -1, not a bone cut loose from a bad link or a loop).
    for (const std::int64_t index : hierarchy.order) {
        const std::size_t i = at(index);
        SkeletonBone& bone = skeleton.bones[i];
        bone.name = bones[i].name.value_or(std::string());
        bone.parent = hierarchy.effective.parents[i];
        bone.position = hierarchy.poses[i].position;
        // Reads the parent's drawn flag, which is final only because the order visits parents
        // first. One undrawn bone therefore leaves out its whole subtree.
        const bool whole_chain = bone.parent == -1 ? bones[i].is_root() : skeleton.bones[at(bone.parent)].drawn;
        bone.drawn = whole_chain && is_finite(bone.position);
        if (!bone.drawn) {
            ++skeleton.left_out;
        }
    }
    // Has to follow the loop, because it looks at the drawn flags and positions set there.
    skeleton.up = longer_of_y_and_z(skeleton.bones);
    return skeleton;
}

LoadedSkeleton load_skeleton(const std::filesystem::path& path) {
    const mdl::BoneExtractionResult table = mdl::extract_bones(path);
    LoadedSkeleton loaded;
    loaded.name = common::path_text(path.filename());
    loaded.ok = table.ok();
    if (!loaded.ok) {
        // The reader's own message takes precedence; the general status text fills in when there
        // is none. The skeleton stays default-constructed on failure, so check ok before using it.
        loaded.message = table.message.empty() ? std::string(mdl::status_text(table.status)) : table.message;
        return loaded;
    }
    loaded.skeleton = build_skeleton(table.bones);
    return loaded;
}

// With duplicate names the lowest bone index wins.
std::optional<std::int64_t> find_bone(const Skeleton& skeleton, std::string_view name) {
    for (std::size_t i = 0; i < skeleton.bones.size(); ++i) {
        if (skeleton.bones[i].name == name) {
            return static_cast<std::int64_t>(i);
        }
    }
    return std::nullopt;
}

Point2 project(const mdl::Vec3& position, SkeletonView view, UpAxis up) {
    const ViewAxes axes = view_axes(view, up);
    return {along(position, axes.across), along(position, axes.up)};
}

SkeletonFigure project_skeleton(const Skeleton& skeleton, SkeletonView view) {
    SkeletonFigure figure;
    figure.view = view;
    // Relies on left_out being exactly the number of undrawn bones; a larger count than there are
    // bones would wrap the subtraction.
    figure.joints.reserve(skeleton.bones.size() - static_cast<std::size_t>(skeleton.left_out));
    for (std::size_t i = 0; i < skeleton.bones.size(); ++i) {
        const SkeletonBone& bone = skeleton.bones[i];
        if (!bone.drawn) {
            continue;
        }
        const auto index = static_cast<std::int64_t>(i);
        const Point2 here = project(bone.position, view, skeleton.up);
        figure.joints.push_back({index, here});
        // A drawn bone's parent is drawn too, so both ends of a segment are finite and already
        // covered by the bounds. Roots add a joint but no segment.
        if (bone.parent != -1) {
            const Point2 from = project(skeleton.bones[at(bone.parent)].position, view, skeleton.up);
            figure.segments.push_back({index, bone.parent, from, here});
        }
        // Bounds stay absent when nothing is drawn, which fit_to_rect handles separately.
        if (!figure.bounds) {
            figure.bounds = Bounds{here.x, here.y, here.x, here.y};
        }
        include(*figure.bounds, here);
    }
    return figure;
}

Fit fit_to_rect(const std::optional<Bounds>& bounds, const PixelRect& area, double margin) {
    Fit fit;
    fit.centre_x = area.x + area.width / 2.0;
    fit.centre_y = area.y + area.height / 2.0;
    if (!bounds) {
        return fit;
    }
    // The margin is taken off both sides. An area smaller than its margins leaves no room rather
    // than a negative one, which would mirror the figure.
    const double room_x = std::max(0.0, area.width - 2.0 * margin);
    const double room_y = std::max(0.0, area.height - 2.0 * margin);
    const double extent_x = bounds->max_x - bounds->min_x;
    const double extent_y = bounds->max_y - bounds->min_y;
    // Infinity means no limit yet: an axis without extent does not constrain the scale. A 400 by
    // 300 area with margin 20 leaves 360 by 260, so extents of 72 by 20 allow 5 and 13, and the
    // smaller, 5, fits both ways.
    double scale = std::numeric_limits<double>::infinity();
    if (extent_x > 0.0) {
        scale = room_x / extent_x;
    }
    if (extent_y > 0.0) {
        scale = std::min(scale, room_y / extent_y);
    }
    // A single joint, or several on one spot, has no extent either way and gets scale 1.
    fit.scale = std::isfinite(scale) ? scale : 1.0;
    fit.mid_x = bounds->min_x + extent_x / 2.0;
    fit.mid_y = bounds->min_y + extent_y / 2.0;
    return fit;
}

// Keeps the order and number of segments and joints, so an index into the placed figure is also
// valid in the projected one.
PlacedFigure place_figure(const SkeletonFigure& figure, const Fit& fit) {
    PlacedFigure placed;
    placed.segments.reserve(figure.segments.size());
    for (const SkeletonSegment& segment : figure.segments) {
        placed.segments.push_back({fit.to_pixels(segment.from), fit.to_pixels(segment.to)});
    }
    placed.joints.reserve(figure.joints.size());
    for (const SkeletonJoint& joint : figure.joints) {
        placed.joints.push_back(fit.to_pixels(joint.at));
    }
    return placed;
}

// Returns a position in the joints list, not a bone index; the figure's joint at that position
// holds the bone.
std::optional<std::size_t> joint_at(const PlacedFigure& placed, Point2 pixel, double radius) {
    std::optional<std::size_t> nearest;
    double best = radius * radius;
    for (std::size_t i = 0; i < placed.joints.size(); ++i) {
        const double dx = placed.joints[i].x - pixel.x;
        const double dy = placed.joints[i].y - pixel.y;
        const double distance = dx * dx + dy * dy;
        // Compares squared distances, avoiding a root. A joint exactly on the radius counts, but
        // only while nothing is found: with radius 5, an offset of 3 and 4 gives 25 and is taken.
        // Later joints at an equal distance do not replace it.
        if (distance < best || (distance == best && !nearest)) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

std::vector<std::size_t> distinct_segments(const PlacedFigure& placed, const std::vector<std::size_t>& indices) {
    return first_of_each(indices, [&placed](std::size_t i) {
        const auto& [from, to] = placed.segments[i];
        // Four 16-bit cells fill the 64-bit key, in half-pixel steps: 10.1 and 10.2 both land in
        // cell 20, 10.3 in cell 21. Direction counts, so a segment and its reverse are both kept.
        return snapped(from.x, 2.0) << 48 | snapped(from.y, 2.0) << 32 | snapped(to.x, 2.0) << 16 | snapped(to.y, 2.0);
    });
}

std::vector<std::size_t> distinct_joints(const PlacedFigure& placed, const std::vector<std::size_t>& indices) {
    return first_of_each(indices, [&placed](std::size_t i) {
        // Whole-pixel cells here: 9.6 and 10.4 both round to 10 and count as one joint.
        return snapped(placed.joints[i].x, 1.0) << 16 | snapped(placed.joints[i].y, 1.0);
    });
}

std::vector<BoneRole> bone_roles(const Skeleton& skeleton, std::optional<std::int64_t> selected) {
    const auto n = static_cast<std::int64_t>(skeleton.bones.size());
    // Without a valid selection every bone is plain; muted appears only as the contrast to a
    // selected bone.
    if (!selected || *selected < 0 || *selected >= n) {
        return std::vector<BoneRole>(skeleton.bones.size(), BoneRole::plain);
    }
    std::vector<BoneRole> roles(skeleton.bones.size(), BoneRole::muted);
    // The forest reaches a root within n steps; the cap only guards.
    std::int64_t current = skeleton.bones[at(*selected)].parent;
    for (std::int64_t step = 0; current >= 0 && current < n && step < n; ++step) {
        roles[at(current)] = BoneRole::chain;
        current = skeleton.bones[at(current)].parent;
    }
    // Set after the walk up the parents, so the selected bone ends up lit whatever the walk
    // marked.
    roles[at(*selected)] = BoneRole::lit;
    return roles;
}

// A segment is stored with its child bone, so the lit bone's own segment leads up to its parent
// and is shown as chain, while those to its children are lit. With A, B, C in a line and B
// selected, A to B is chain and B to C is lit.
BoneRole segment_role(const std::vector<BoneRole>& roles, const SkeletonSegment& segment) {
    if (roles[at(segment.parent)] == BoneRole::lit) {
        return BoneRole::lit;
    }
    const BoneRole bone = roles[at(segment.bone)];
    return bone == BoneRole::lit ? BoneRole::chain : bone;
}

// Higher layers belong on top, so muted lines do not cover the highlighted ones; plain and muted
// share layer 0.
int draw_layer(BoneRole role) { return role == BoneRole::lit ? 2 : role == BoneRole::chain ? 1 : 0; }

std::string_view line_colour(BoneRole role) {
    switch (role) {
        case BoneRole::muted:
            return "#c9d0d8";
        case BoneRole::chain:
            return "#1f5fa8";
        case BoneRole::lit:
            return "#e8590c";
        case BoneRole::plain:
            break;
    }
    return "#5a6b7d";
}

// Chain and lit match line_colour; plain and muted joints are darker than their lines, so they
// stand out from them.
std::string_view joint_colour(BoneRole role) {
    switch (role) {
        case BoneRole::muted:
            return "#b9c2cc";
        case BoneRole::chain:
            return "#1f5fa8";
        case BoneRole::lit:
            return "#e8590c";
        case BoneRole::plain:
            break;
    }
    return "#2f3e4e";
}

// The result holds either a bone that is drawn or one note saying why nothing is lit. The type
// must be exactly "Bone"; anything else gets the flex note.
SkeletonHighlight highlight_control(const Skeleton& skeleton, std::string_view literal, std::string_view control_type) {
    SkeletonHighlight highlight;
    if (control_type != "Bone") {
        highlight.notes.emplace_back("A flex control has no bone: nothing is lit.");
        return highlight;
    }
    const std::optional<std::int64_t> bone = find_bone(skeleton, literal);
    if (!bone) {
        highlight.notes.push_back("This model has no bone " + common::quoted_text(literal) + ".");
    } else if (!skeleton.bones[at(*bone)].drawn) {
        highlight.notes.push_back(common::quoted_text(literal) +
                                  " is left out: its position cannot be composed (a broken or looping parent chain).");
    } else {
        highlight.bone = bone;
    }
    return highlight;
}

std::string skeleton_caption(std::string_view model_name, SkeletonView view, UpAxis up,
                             std::optional<std::string_view> lit_bone) {
    std::string caption = std::string(model_name) + ", " + std::string(skeleton_view_name(view)) + " view, " +
                          std::string(up_axis_name(up)) + " up";
    if (lit_bone) {
        caption += ", lit: " + std::string(*lit_bone);
    }
    return caption;
}

std::string up_axis_note(UpAxis up) {
    return "Model " + std::string(up_axis_name(up)) + " is up (the longer of the skeleton's y and z extents).";
}

// An empty list means that every bone is drawn.
std::vector<std::string> skeleton_notes(const Skeleton& skeleton) {
    if (skeleton.bones.empty()) {
        return {"This model has no bones."};
    }
    if (skeleton.left_out == 0) {
        return {};
    }
    const bool one = skeleton.left_out == 1;
    return {common::grouped(skeleton.left_out) + (one ? " bone left out: its" : " bones left out: their") +
            " position cannot be composed (a broken or looping parent chain)."};
}

}  // namespace korvel::presentation
