// The skeleton as a flat drawing: the up axis chosen from the skeleton,
// composed positions projected per view, fitted into pixels, joints found
// under a point, bones left out when their chain is broken or loops, and the
// lit bone with its chain.

#include "presentation/skeleton_drawing.h"
#include "mdl/model_file.h"
#include "support/damaged_models.h"
#include "support/model_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace korvel::presentation {
namespace {

using testing::BoneSpec;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ModelSpec;

Skeleton skeleton_of(const std::string& bytes) {
    const mdl::BoneExtractionResult table = mdl::extract_bones(mdl::model_from_bytes("m.mdl", bytes));
    EXPECT_TRUE(table.ok()) << table.message;
    return build_skeleton(table.bones);
}

// A root turned a quarter about z at (1, 2, 3); "spine" 10 above it, so at
// (1, 2, 13); "arm" 2 along the spine's x, which the root's turn points
// along model y: (1, 4, 13).
Skeleton three_bones() {
    const float half = std::sqrt(0.5F);
    ModelSpec blueprint;
    blueprint.bones = {BoneSpec{.name = "pelvis", .pos = {1, 2, 3}, .quat = {0, 0, half, half}},
                       BoneSpec{.name = "spine", .parent = 0, .pos = {0, 0, 10}},
                       BoneSpec{.name = "arm", .parent = 1, .pos = {2, 0, 0}}};
    return skeleton_of(testing::build_model(blueprint));
}

void expect_point(Point2 actual, Point2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5);
    EXPECT_NEAR(actual.y, expected.y, 1e-5);
}

TEST(SkeletonDrawing, EachViewProjectsTheComposedPositions) {
    const Skeleton skeleton = three_bones();
    EXPECT_EQ(skeleton.left_out, 0);
    EXPECT_EQ(skeleton.bones[2].parent, 1);
    struct Case {
        SkeletonView view;
        std::array<Point2, 3> joints;
    };
    const Case cases[] = {
        {SkeletonView::front, {Point2{1, 3}, Point2{1, 13}, Point2{1, 13}}},
        {SkeletonView::side, {Point2{2, 3}, Point2{2, 13}, Point2{4, 13}}},
        {SkeletonView::top, {Point2{1, 2}, Point2{1, 2}, Point2{1, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(skeleton_view_name(c.view)));
        const SkeletonFigure figure = project_skeleton(skeleton, c.view);
        ASSERT_EQ(figure.joints.size(), 3U);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(figure.joints[i].bone, static_cast<std::int64_t>(i));
            expect_point(figure.joints[i].at, c.joints[i]);
        }
        // The root has no line; each other bone runs from its parent.
        ASSERT_EQ(figure.segments.size(), 2U);
        EXPECT_EQ(figure.segments[0].bone, 1);
        expect_point(figure.segments[0].from, c.joints[0]);
        expect_point(figure.segments[0].to, c.joints[1]);
        EXPECT_EQ(figure.segments[1].bone, 2);
        expect_point(figure.segments[1].from, c.joints[1]);
        expect_point(figure.segments[1].to, c.joints[2]);
    }
}

// A figure standing along `up` ("y" or "z"): feet at the origin, a head 60
// up, an arm reaching 10 along x and 4 along the third axis; a root turn
// about x stands a z-up blueprint along y, as character models often are.
Skeleton standing(UpAxis up) {
    const float half = std::sqrt(0.5F);
    const std::array<float, 4> turn =
        up == UpAxis::y ? std::array<float, 4>{-half, 0, 0, half} : std::array<float, 4>{0, 0, 0, 1};
    ModelSpec blueprint;
    blueprint.bones = {BoneSpec{.name = "feet", .quat = turn}, BoneSpec{.name = "head", .parent = 0, .pos = {0, 0, 60}},
                       BoneSpec{.name = "hand", .parent = 1, .pos = {10, 4, -20}}};
    return skeleton_of(testing::build_model(blueprint));
}

TEST(SkeletonDrawing, TheUpAxisIsTheLongerOfYAndZAndEveryViewStandsOnIt) {
    struct Case {
        UpAxis up;
        SkeletonView view;
        Point2 head;
        Point2 hand;
        std::string axes;
    };
    // Turned -90 degrees about x, the blueprint's (x, y, z) is (x, z, -y):
    // the head at (0, 60, 0) and the hand at (10, 40, -4).
    const Case cases[] = {
        {UpAxis::z, SkeletonView::front, {0, 60}, {10, 40}, "x to the right, z up"},
        {UpAxis::z, SkeletonView::side, {0, 60}, {4, 40}, "y to the right, z up"},
        {UpAxis::z, SkeletonView::top, {0, 0}, {10, 4}, "x to the right, y up"},
        {UpAxis::y, SkeletonView::front, {0, 60}, {10, 40}, "x to the right, y up"},
        {UpAxis::y, SkeletonView::side, {0, 60}, {4, 40}, "z to the left, y up"},
        {UpAxis::y, SkeletonView::top, {0, 0}, {10, 4}, "x to the right, z down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(up_axis_name(c.up)) + " up, " + std::string(skeleton_view_name(c.view)));
        const Skeleton skeleton = standing(c.up);
        EXPECT_EQ(skeleton.up, c.up);
        EXPECT_EQ(skeleton_view_axes(c.view, c.up), c.axes);
        const SkeletonFigure figure = project_skeleton(skeleton, c.view);
        ASSERT_EQ(figure.joints.size(), 3U);
        expect_point(figure.joints[0].at, {0, 0});
        expect_point(figure.joints[1].at, c.head);
        expect_point(figure.joints[2].at, c.hand);
    }
    // A skeleton as deep as it is tall keeps z up, as does one with nothing drawn.
    ModelSpec cube;
    cube.bones = {BoneSpec{.name = "a"}, BoneSpec{.name = "b", .parent = 0, .pos = {3, 5, 5}}};
    EXPECT_EQ(skeleton_of(testing::build_model(cube)).up, UpAxis::z);
    EXPECT_EQ(skeleton_of(testing::bone_chain_model(4, true)).up, UpAxis::z);
    EXPECT_EQ(up_axis_note(UpAxis::y), "Model y is up (the longer of the skeleton's y and z extents).");
}

TEST(SkeletonDrawing, FittingUsesOneScaleCentredInsideTheMargin) {
    // Side view: x from 2 to 4, y from 3 to 13. Room 100 x 200 inside the
    // margin: the height limits the scale to 20, and the figure is centred.
    const SkeletonFigure figure = project_skeleton(three_bones(), SkeletonView::side);
    const Fit fit = fit_to_rect(figure.bounds, PixelRect{0, 0, 120, 220}, 10);
    EXPECT_NEAR(fit.scale, 20.0, 1e-9);
    const PlacedFigure placed = place_figure(figure, fit);
    expect_point(placed.joints[0], {40, 210});
    expect_point(placed.joints[1], {40, 10});
    expect_point(placed.joints[2], {80, 10});
    expect_point(placed.segments[1][0], {40, 10});
    expect_point(placed.segments[1][1], {80, 10});

    // Wider than tall: the width limits it, at an offset rectangle.
    const Fit wide = fit_to_rect(Bounds{0, 0, 10, 1}, PixelRect{100, 50, 220, 100}, 10);
    EXPECT_NEAR(wide.scale, 20.0, 1e-9);
    expect_point(wide.to_pixels({0, 0}), {110, 110});
    expect_point(wide.to_pixels({10, 1}), {310, 90});
}

TEST(SkeletonDrawing, FiguresWithoutExtentStayCentredAndFinite) {
    const PixelRect area{0, 0, 200, 100};
    const Fit point = fit_to_rect(Bounds{5, 5, 5, 5}, area, 10);
    EXPECT_EQ(point.scale, 1.0);
    expect_point(point.to_pixels({5, 5}), {100, 50});
    // A vertical line takes its scale from its height alone.
    const Fit line = fit_to_rect(Bounds{3, 0, 3, 8}, area, 10);
    EXPECT_NEAR(line.scale, 10.0, 1e-9);
    expect_point(line.to_pixels({3, 8}), {100, 10});
    const Fit nothing = fit_to_rect(std::nullopt, area, 10);
    expect_point(nothing.to_pixels({0, 0}), {100, 50});
    // A rectangle smaller than its margins gives scale 0, never a negative one.
    EXPECT_EQ(fit_to_rect(Bounds{0, 0, 1, 1}, PixelRect{0, 0, 10, 10}, 10).scale, 0.0);
}

TEST(SkeletonDrawing, HitTestingFindsTheNearestJointWithinTheRadius) {
    const SkeletonFigure side = project_skeleton(three_bones(), SkeletonView::side);
    const PlacedFigure placed = place_figure(side, fit_to_rect(side.bounds, PixelRect{0, 0, 120, 220}, 10));
    EXPECT_EQ(joint_at(placed, {42, 12}, 5), 1U);
    EXPECT_EQ(joint_at(placed, {77, 13}, 5), 2U);
    EXPECT_EQ(joint_at(placed, {40, 208}, 5), 0U);
    EXPECT_EQ(joint_at(placed, {60, 110}, 5), std::nullopt);
    // Two joints at the same distance: the lower index wins.
    const PlacedFigure pair{{}, {Point2{0, 0}, Point2{2, 0}}};
    EXPECT_EQ(joint_at(pair, {1, 0}, 3), 0U);
    EXPECT_EQ(joint_at(pair, {0, 3}, 3), 0U);  // exactly on the radius
    EXPECT_EQ(joint_at(pair, {0, 3.01}, 3), std::nullopt);
}

TEST(SkeletonDrawing, DenseFiguresKeepOneOfEachPlaceARasterCanTellApart) {
    const PlacedFigure placed{{{Point2{10, 10}, Point2{20, 20}},
                               {Point2{10.1, 10.1}, Point2{20.2, 19.9}},  // the same half-pixel cells as the first
                               {Point2{10, 10}, Point2{20, 21}},          // one end a pixel away
                               {Point2{20, 20}, Point2{10, 10}}},         // the first reversed: drawn again, harmlessly
                              {Point2{5, 5}, Point2{5.3, 4.8}, Point2{6, 5}, Point2{-3, 70000}}};
    EXPECT_THAT(distinct_segments(placed, {0, 1, 2, 3}), ElementsAre(0, 2, 3));
    EXPECT_THAT(distinct_segments(placed, {1, 0}), ElementsAre(1));
    EXPECT_THAT(distinct_joints(placed, {0, 1, 2, 3}), ElementsAre(0, 2, 3));
    EXPECT_THAT(distinct_joints(placed, {}), IsEmpty());
}

// root 0 <- 1; 2 names a parent outside the table, 3 hangs below 2; 4 is its
// own parent; 5 and 6 name each other, 7 hangs below 6.
Skeleton damaged_skeleton() {
    ModelSpec blueprint;
    const std::vector<std::pair<std::string, std::int32_t>> bones = {{"root", -1},  {"child", 0}, {"lost", 99},
                                                                     {"below", 2},  {"self", 4},  {"loop_a", 6},
                                                                     {"loop_b", 5}, {"hanger", 6}};
    for (const auto& [name, parent] : bones) {
        blueprint.bones.push_back(BoneSpec{.name = name, .parent = parent, .pos = {1, 1, 1}});
    }
    return skeleton_of(testing::build_model(blueprint));
}

TEST(SkeletonDrawing, BonesWhoseChainIsBrokenOrLoopsAreLeftOutAndCounted) {
    const Skeleton skeleton = damaged_skeleton();
    std::vector<bool> drawn;
    for (const SkeletonBone& bone : skeleton.bones) {
        drawn.push_back(bone.drawn);
    }
    EXPECT_THAT(drawn, ElementsAre(true, true, false, false, false, false, false, false));
    EXPECT_EQ(skeleton.left_out, 6);
    const SkeletonFigure figure = project_skeleton(skeleton, SkeletonView::front);
    ASSERT_EQ(figure.joints.size(), 2U);
    ASSERT_EQ(figure.segments.size(), 1U);
    EXPECT_EQ(figure.segments[0].bone, 1);
    EXPECT_THAT(skeleton_notes(skeleton),
                ElementsAre("6 bones left out: their position cannot be composed (a broken or looping parent chain)."));

    const SkeletonHighlight lost = highlight_control(skeleton, "lost", "Bone");
    EXPECT_EQ(lost.bone, std::nullopt);
    EXPECT_THAT(lost.notes, ElementsAre("'lost' is left out: its position cannot be composed (a broken or looping "
                                        "parent chain)."));
}

TEST(SkeletonDrawing, NonFiniteAndMissingBonesAreLeftOutOrSaid) {
    ModelSpec blueprint;
    blueprint.bones = {BoneSpec{.name = "root"}, BoneSpec{.name = "far", .parent = 0, .pos = {INFINITY, 0, 0}},
                       BoneSpec{.name = "after", .parent = 1}};
    const Skeleton skeleton = skeleton_of(testing::build_model(blueprint));
    EXPECT_EQ(skeleton.left_out, 2);
    EXPECT_THAT(skeleton_notes(skeleton),
                ElementsAre("2 bones left out: their position cannot be composed (a broken or looping parent chain)."));
    EXPECT_THAT(skeleton_notes(skeleton_of(testing::build_model(ModelSpec{}))),
                ElementsAre("This model has no bones."));
    EXPECT_THAT(skeleton_notes(three_bones()), IsEmpty());
    EXPECT_THAT(highlight_control(skeleton, "nose", "Bone").notes, ElementsAre("This model has no bone 'nose'."));
}

TEST(SkeletonDrawing, TheSelectedBoneIsLitWithItsChainAndFlexesLightNothing) {
    const Skeleton skeleton = three_bones();
    const SkeletonHighlight spine = highlight_control(skeleton, "spine", "Bone");
    EXPECT_EQ(spine.bone, 1);
    EXPECT_THAT(spine.notes, IsEmpty());
    EXPECT_THAT(bone_roles(skeleton, spine.bone), ElementsAre(BoneRole::chain, BoneRole::lit, BoneRole::muted));
    EXPECT_THAT(bone_roles(skeleton, std::nullopt), ElementsAre(BoneRole::plain, BoneRole::plain, BoneRole::plain));
    EXPECT_EQ(skeleton_caption("m.mdl", SkeletonView::side, skeleton.up, "spine"),
              "m.mdl, side view, z up, lit: spine");
    EXPECT_EQ(skeleton_caption("m.mdl", SkeletonView::top, UpAxis::y, std::nullopt), "m.mdl, top view, y up");
}

TEST(SkeletonDrawing, TheLitBoneIsItsJointAndTheSegmentsToItsChildren) {
    // pelvis <- spine <- {arm <- hand, head}; "arm" lit: its own segment is
    // the one to the hand; the one from the spine's joint into it is chain.
    ModelSpec blueprint;
    blueprint.bones = {BoneSpec{.name = "pelvis"}, BoneSpec{.name = "spine", .parent = 0, .pos = {0, 0, 10}},
                       BoneSpec{.name = "arm", .parent = 1, .pos = {5, 0, 0}},
                       BoneSpec{.name = "hand", .parent = 2, .pos = {5, 0, 0}},
                       BoneSpec{.name = "head", .parent = 1, .pos = {0, 0, 5}}};
    const Skeleton skeleton = skeleton_of(testing::build_model(blueprint));
    const SkeletonFigure figure = project_skeleton(skeleton, SkeletonView::front);
    const auto segment_roles = [&figure](const std::vector<BoneRole>& roles) {
        std::map<std::string, BoneRole> by_segment;
        for (const SkeletonSegment& segment : figure.segments) {
            by_segment[std::to_string(segment.parent) + ">" + std::to_string(segment.bone)] =
                segment_role(roles, segment);
        }
        return by_segment;
    };
    using Roles = std::map<std::string, BoneRole>;
    EXPECT_EQ(
        segment_roles(bone_roles(skeleton, 2)),
        (Roles{{"0>1", BoneRole::chain}, {"1>2", BoneRole::chain}, {"2>3", BoneRole::lit}, {"1>4", BoneRole::muted}}));
    // A leaf lit: its joint alone, every segment up to it chain.
    EXPECT_EQ(
        segment_roles(bone_roles(skeleton, 3)),
        (Roles{
            {"0>1", BoneRole::chain}, {"1>2", BoneRole::chain}, {"2>3", BoneRole::chain}, {"1>4", BoneRole::muted}}));
    // The root lit: the segment to its one child.
    EXPECT_EQ(
        segment_roles(bone_roles(skeleton, 0)),
        (Roles{{"0>1", BoneRole::lit}, {"1>2", BoneRole::muted}, {"2>3", BoneRole::muted}, {"1>4", BoneRole::muted}}));
    EXPECT_EQ(segment_roles(bone_roles(skeleton, std::nullopt)).at("2>3"), BoneRole::plain);
    // The lit line stands out from the chain's.
    EXPECT_NE(line_colour(BoneRole::lit), line_colour(BoneRole::chain));

    const SkeletonHighlight flex = highlight_control(skeleton, "spine", "Flex");
    EXPECT_EQ(flex.bone, std::nullopt);
    EXPECT_THAT(flex.notes, ElementsAre("A flex control has no bone: nothing is lit."));
}

TEST(SkeletonDrawing, DeepAndCyclicChainsStayBounded) {
    const Skeleton deep = skeleton_of(testing::bone_chain_model(5000));
    EXPECT_EQ(deep.left_out, 0);
    const SkeletonFigure figure = project_skeleton(deep, SkeletonView::front);
    EXPECT_EQ(figure.segments.size(), 4999U);
    expect_point(figure.joints.back().at, {0, 5000});
    const std::vector<BoneRole> roles = bone_roles(deep, 4999);
    EXPECT_EQ(std::count(roles.begin(), roles.end(), BoneRole::chain), 4999);

    const Skeleton loop = skeleton_of(testing::bone_chain_model(1000, true));
    EXPECT_EQ(loop.left_out, 1000);
    const SkeletonFigure empty = project_skeleton(loop, SkeletonView::side);
    EXPECT_THAT(empty.joints, IsEmpty());
    EXPECT_FALSE(empty.bounds.has_value());
    EXPECT_EQ(joint_at(place_figure(empty, fit_to_rect(empty.bounds, PixelRect{0, 0, 10, 10}, 2)), {5, 5}, 5),
              std::nullopt);
}

TEST(SkeletonDrawing, ViewNamesRoundTripAndLoadingReportsTheBoneTable) {
    for (const SkeletonView view : SKELETON_VIEWS) {
        EXPECT_EQ(parse_skeleton_view(skeleton_view_name(view)), view);
    }
    EXPECT_EQ(parse_skeleton_view("Front"), std::nullopt);
    testing::TempDir dir;
    const LoadedSkeleton bad = load_skeleton(dir.file("bad.mdl", "IDST"));
    EXPECT_FALSE(bad.ok);
    EXPECT_THAT(bad.message, ::testing::HasSubstr("4 bytes"));
    const LoadedSkeleton good = load_skeleton(dir.file("good.mdl", testing::bone_chain_model(3)));
    EXPECT_TRUE(good.ok);
    EXPECT_EQ(good.skeleton.bones.size(), 3U);
}

}  // namespace
}  // namespace korvel::presentation
