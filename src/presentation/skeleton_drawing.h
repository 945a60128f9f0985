#pragma once
// The bind pose of a model as a flat drawing: every bone's composed
// model-space position seen from the front, the side or the top of a
// skeleton standing along its up axis, fitted into a rectangle, with the
// joint under a point and the chain of a selected bone. The window and the
// SVG writer draw from these; nothing here knows a toolkit.

#include "mdl/bones.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::presentation {

// The model axis a skeleton stands along. Source models are modelled z up,
// but many character models stand along y; a view of such a model with z
// up shows it from below.
enum class UpAxis { y, z };
// "y", "z".
[[nodiscard]] std::string_view up_axis_name(UpAxis up);

// Views of a skeleton standing along its up axis, each a right-handed look
// (never a mirror image). With z up: front x across and z up, side y across
// and z up, top x across and y up. With y up the same views turned so that
// y is up: front x across and y up, side z across (growing to the left) and
// y up, top x across and z growing downwards.
enum class SkeletonView { front, side, top };
inline constexpr std::array<SkeletonView, 3> SKELETON_VIEWS{SkeletonView::front, SkeletonView::side, SkeletonView::top};

// "front", "side", "top": the command line's words.
[[nodiscard]] std::string_view skeleton_view_name(SkeletonView view);
// "Front", "Side", "Top": the window's buttons.
[[nodiscard]] std::string_view skeleton_view_label(SkeletonView view);
[[nodiscard]] std::optional<SkeletonView> parse_skeleton_view(std::string_view name);
// How a view lays the model axes out, for its button's tool tip:
// "x to the right, y up".
[[nodiscard]] std::string skeleton_view_axes(SkeletonView view, UpAxis up);

struct SkeletonBone {
    std::string name;                   // display name; empty when the bone has none
    std::int64_t parent = -1;           // effective parent, -1 for a root
    mdl::Vec3 position{0.0, 0.0, 0.0};  // composed model-space bind position
    // Its parent chain reaches a true root (no broken or looping link on the
    // way) and its position is a finite point: only such bones are drawn.
    bool drawn = false;
};

struct Skeleton {
    std::vector<SkeletonBone> bones;  // by bone index
    std::int64_t left_out = 0;        // bones not drawn
    // The longer of the drawn joints' y and z extents; z on a tie or when
    // nothing is drawn. Chosen once, so that every view keeps it.
    UpAxis up = UpAxis::z;
};

[[nodiscard]] Skeleton build_skeleton(const std::vector<mdl::BoneRecord>& bones);

// A model's skeleton, or why its bone table could not be read.
struct LoadedSkeleton {
    bool ok = false;
    std::string message;  // the bone table's message when not ok
    std::string name;     // the model's file name
    Skeleton skeleton;
};
[[nodiscard]] LoadedSkeleton load_skeleton(const std::filesystem::path& path);

// The first bone of that display name.
[[nodiscard]] std::optional<std::int64_t> find_bone(const Skeleton& skeleton, std::string_view name);

// A point of a view in model units, with up as positive y.
struct Point2 {
    double x = 0.0;
    double y = 0.0;
};
[[nodiscard]] Point2 project(const mdl::Vec3& position, SkeletonView view, UpAxis up);

struct Bounds {
    double min_x = 0.0;
    double min_y = 0.0;
    double max_x = 0.0;
    double max_y = 0.0;
};

// One drawn bone below a root: a line from its parent's joint to its own.
struct SkeletonSegment {
    std::int64_t bone = 0;
    std::int64_t parent = 0;  // its effective parent
    Point2 from;              // the parent's joint
    Point2 to;                // the bone's joint
};

struct SkeletonJoint {
    std::int64_t bone = 0;
    Point2 at;
};

// One view of a skeleton in model units: computed once per model and view.
struct SkeletonFigure {
    SkeletonView view = SkeletonView::front;
    std::vector<SkeletonSegment> segments;  // drawn non-root bones, by index
    std::vector<SkeletonJoint> joints;      // every drawn bone, by index
    std::optional<Bounds> bounds;           // of the joints; absent when none is drawn
};
[[nodiscard]] SkeletonFigure project_skeleton(const Skeleton& skeleton, SkeletonView view);

// A rectangle in pixels, y growing downwards.
struct PixelRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// Model units to pixels: one scale on both axes, up turned into down, the
// model point (mid_x, mid_y) at the pixel (centre_x, centre_y).
struct Fit {
    double scale = 1.0;
    double mid_x = 0.0;
    double mid_y = 0.0;
    double centre_x = 0.0;
    double centre_y = 0.0;

    [[nodiscard]] Point2 to_pixels(Point2 model) const {
        return {centre_x + scale * (model.x - mid_x), centre_y - scale * (model.y - mid_y)};
    }
};

// The largest scale that keeps `bounds` inside `area` less `margin` on every
// side, centred. A figure without extent (one joint, or joints on a line
// along one axis) takes its scale from the extent it has, or 1.
[[nodiscard]] Fit fit_to_rect(const std::optional<Bounds>& bounds, const PixelRect& area, double margin);

// A figure in pixels, in the figure's order.
struct PlacedFigure {
    std::vector<std::array<Point2, 2>> segments;
    std::vector<Point2> joints;
};
[[nodiscard]] PlacedFigure place_figure(const SkeletonFigure& figure, const Fit& fit);

// The joint nearest to `pixel` within `radius` pixels, as its position in
// the figure's joints; the lower bone index on a tie.
[[nodiscard]] std::optional<std::size_t> joint_at(const PlacedFigure& placed, Point2 pixel, double radius);

// What a raster can show of a dense figure: of the segments or joints at
// `indices` (positions in the placed figure), the first of each group that
// falls on the same place once snapped to a grid of half a pixel (segments,
// both ends) or of one pixel (joints). A figure of 100,000 bones in a few
// hundred pixels draws a few thousand.
[[nodiscard]] std::vector<std::size_t> distinct_segments(const PlacedFigure& placed,
                                                         const std::vector<std::size_t>& indices);
[[nodiscard]] std::vector<std::size_t> distinct_joints(const PlacedFigure& placed,
                                                       const std::vector<std::size_t>& indices);

// How a bone is drawn: all plain when nothing is selected; else the selected
// bone lit, its chain up to its root stronger and the rest muted.
enum class BoneRole : unsigned char { plain, muted, chain, lit };
[[nodiscard]] std::vector<BoneRole> bone_roles(const Skeleton& skeleton, std::optional<std::int64_t> selected);
// How a segment is drawn. A bone reaches from its joint to its children's,
// so the lit bone is its joint and the segments to its children; the
// segments from the lit joint up to the root are its chain.
[[nodiscard]] BoneRole segment_role(const std::vector<BoneRole>& roles, const SkeletonSegment& segment);
// Drawn in layers, 0 first: the chain over the bones it crosses, the lit
// bone over everything.
[[nodiscard]] int draw_layer(BoneRole role);
// Colours of a role as "#rrggbb", the same in the window and in SVG.
[[nodiscard]] std::string_view line_colour(BoneRole role);
[[nodiscard]] std::string_view joint_colour(BoneRole role);
inline constexpr std::string_view LIT_OUTLINE_COLOUR = "#7a2e06";

// What the picture lights for a selected control (literal and type "Bone" or
// "Flex"), and the lines said under it about that control.
struct SkeletonHighlight {
    std::optional<std::int64_t> bone;
    std::vector<std::string> notes;
};
[[nodiscard]] SkeletonHighlight highlight_control(const Skeleton& skeleton, std::string_view literal,
                                                  std::string_view control_type);

// What a picture of a skeleton shows, in one line: the model's file name,
// the view, the up axis and the lit bone when there is one:
// "scout.mdl, front view, y up, lit: bip_lowerArm_R".
[[nodiscard]] std::string skeleton_caption(std::string_view model_name, SkeletonView view, UpAxis up,
                                           std::optional<std::string_view> lit_bone);
// Which axis is up, said under the picture.
[[nodiscard]] std::string up_axis_note(UpAxis up);

// The lines said under a skeleton of itself: that it has no bones, or how
// many bones are left out; none when every bone is drawn.
[[nodiscard]] std::vector<std::string> skeleton_notes(const Skeleton& skeleton);

}  // namespace korvel::presentation
