// The skeleton as a flat drawing: composed positions projected per view,
// fitted into pixels, joints found under a point, bones left out when their
// chain is broken or loops, and the lit chain.

#include "presentation/skeleton_drawing.h"
#include "mdl/model_file.h"
#include "support/damaged_models.h"
#include "support/model_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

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
