// The skeleton picture on the largest shapes the bone reader lets through:
// 100,000 bones in a wide tree, chains 5,000 and 100,000 deep, and a chain
// of 100,000 that loops. For each: reading and composing the model, the
// first paint of the window's picture (projection, fitting and drawing), a
// view switch, a selection of the deepest bone, a resize, and a repaint of
// an unchanged picture; and writing the SVG.
//
//   korvel_skeleton_bench [--runs N]
#include "measure.h"
#include "support/damaged_models.h"
#include "support/model_builder.h"

#include "app/skeleton_view.h"
#include "presentation/skeleton_svg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace pres = korvel::presentation;
using korvel::bench::Timing;

// Every bone the child of bone (i - 1) / 4, each placed a little out and up,
// so the picture spreads over the whole widget.
std::string wide_tree_model(std::int32_t bones) {
    korvel::testing::ModelSpec blueprint;
    blueprint.bones.resize(static_cast<std::size_t>(bones));
    for (std::int32_t i = 0; i < bones; ++i) {
        korvel::testing::BoneSpec& bone = blueprint.bones[static_cast<std::size_t>(i)];
        bone.name = "bone" + std::to_string(i);
        bone.parent = i == 0 ? -1 : (i - 1) / 4;
        const float turn = static_cast<float>(i % 4) * 1.5707964F;
        bone.pos = {std::cos(turn) * 3.0F, std::sin(turn) * 3.0F, 1.0F};
    }
    return korvel::testing::build_model(blueprint);
}

void report(const char* shape, const char* what, const Timing& timing) {
    std::printf("%-26s %-28s wall %7.1f ms  processor %7.1f ms\n", shape, what, timing.wall * 1000.0,
                timing.cpu * 1000.0);
}

void bench_shape(const char* shape, const fs::path& model, int runs) {
    korvel::app::SkeletonView view(nullptr);
    view.resize(420, 520);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
    korvel::app::SkeletonCanvas* canvas = view.canvas();
    const auto timed = [&](const char* what, const std::function<void()>& prepare, const std::function<void()>& work) {
        Timing best;
        for (int run = 0; run < runs; ++run) {
            prepare();
            korvel::bench::time_best(best, [&] {
                work();
                canvas->repaint();
            });
        }
        report(shape, what, best);
    };

    std::shared_ptr<const pres::LoadedSkeleton> loaded;
    Timing load;
    for (int run = 0; run < runs; ++run) {
        korvel::bench::time_best(
            load, [&] { loaded = std::make_shared<const pres::LoadedSkeleton>(pres::load_skeleton(model)); });
    }
    report(shape, "read and compose", load);
    const auto deepest = static_cast<std::int64_t>(loaded->skeleton.bones.size()) - 1;
    const auto front = [&] { view.view_button(pres::SkeletonView::front)->click(); };
    timed(
        "show model, first paint", [&] { view.show_model(nullptr); }, [&] { view.show_model(loaded); });
    timed(
        "switch view (first time)",
        [&] {
            view.show_model(loaded);
            front();
            canvas->repaint();
        },
        [&] { view.view_button(pres::SkeletonView::side)->click(); });
    timed(
        "select deepest bone",
        [&] {
            front();
            canvas->set_selected(std::nullopt);
            canvas->repaint();
        },
        [&] { canvas->set_selected(deepest); });
    int step = 0;
    timed(
        "resize", [] {}, [&] { view.resize(420 + 40 * (++step % 2), 520); });
    timed(
        "repaint unchanged", [] {}, [] {});

    Timing svg;
    std::size_t bytes = 0;
    for (int run = 0; run < runs; ++run) {
        korvel::bench::time_best(svg, [&] {
            bytes = pres::skeleton_svg(loaded->skeleton, pres::SkeletonView::front, deepest, "bench").size();
        });
    }
    report(shape, ("SVG text (" + std::to_string(bytes / 1024) + " KiB)").c_str(), svg);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const korvel::testing::TempDir dir;
    bench_shape("100,000 bones, wide tree", dir.file("wide.mdl", wide_tree_model(100000)), runs);
    bench_shape("chain 5,000 deep", dir.file("deep.mdl", korvel::testing::bone_chain_model(5000)), runs);
    bench_shape("chain 100,000 deep", dir.file("deeper.mdl", korvel::testing::bone_chain_model(100000)), runs);
    bench_shape("chain of 100,000 looping", dir.file("loop.mdl", korvel::testing::bone_chain_model(100000, true)),
                runs);
    std::printf("peak memory %.0f MiB\n", korvel::bench::peak_rss_mib());
    return 0;
}
