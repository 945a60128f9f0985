/*
 * Runs whole scans over temporary folders of built models and checks which files are found, the
 * order of the hook and progress calls, and the final report. A scan reads the Master first if one
 * is given, then walks the target, turns each file into a model report and passes it to the
 * aggregator, which collects the controls by literal and type and the facts by model. Several
 * reading threads must give the same result as one. Control details are handles into their model's
 * facts, so the ScanReport has to outlive them.
 */
#include "scan/scan.h"

#include "fixtures.h"
#include "support/damaged_models.h"
#include "support/platform_facts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel::scan {
namespace {

namespace fs = std::filesystem;
using fixtures::bone;
using fixtures::controller;
using fixtures::mono;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ModelSpec;
using ::testing::Pair;

ModelSpec model_with_bones(std::vector<testing::BoneSpec> bones) {
    ModelSpec blueprint;
    blueprint.bones = std::move(bones);
    return blueprint;
}

std::string model_bytes(std::vector<testing::BoneSpec> bones) {
    return testing::build_model(model_with_bones(std::move(bones)));
}

std::vector<std::string> names_of(const std::vector<std::string_view>& views) { return {views.begin(), views.end()}; }
std::vector<std::string> names_of(const korvel::common::PooledTexts& texts) { return {texts.begin(), texts.end()}; }

// The type is part of the key because a bone and a flex control may share a literal. The result
// refers into the report, so the report must not be a temporary.
const ControlEntry& entry_of(const ScanReport& report, std::string_view literal, std::string_view type) {
    for (const auto& entry : report.controls) {
        if (entry.literal == literal && entry.control_type == type) {
            return entry;
        }
    }
    throw std::runtime_error("no control " + std::string(literal));
}

// Looks at the literal alone and returns the first match, so for a name that is both bone and flex
// it gives the bone, which is sorted first. The occurrence points to facts the model owns and must
// not be used after the model is gone.
ControlOccurrence detail_of(const ScannedModel& model, std::string_view literal) {
    for (const ControlOccurrence detail : model.control_details()) {
        if (detail.literal() == literal) {
            return detail;
        }
    }
    throw std::runtime_error("no detail " + std::string(literal));
}

TEST(Discovery, FoldersSortByPathTextAndFilesAreTakenAsGiven) {
    const testing::TempDir dir;
    for (const char* name : {"b.mdl", "a.mdl", "Z.mdl", "C.MDL", "_u.mdl", "sub/d.mdl", "sub/deeper/e.mdl", "x.mdl.bak",
                             ".mdl", "notes.txt"}) {
        (void)dir.file(name, "x");
    }
    // A platform that drops trailing dots would store this as model.mdl and add a target the list
    // below does not expect.
    if (testing::trailing_dots_kept()) {
        (void)dir.file("model.mdl.", "x");
    }
    // A folder with the extension must not be taken for a model.
    fs::create_directories(dir.path() / "folder.mdl");
    const fs::path root = dir.path();
    // The order is by byte, so capitals come first, then the underscore, then small letters. The
    // extension matches in either case, but a file named just .mdl has no extension and is left
    // out.
    EXPECT_THAT(discover_mdl_targets(root), ElementsAre(root / "C.MDL", root / "Z.mdl", root / "_u.mdl", root / "a.mdl",
                                                        root / "b.mdl", root / "sub/d.mdl", root / "sub/deeper/e.mdl"));
    EXPECT_THAT(discover_mdl_targets(root, false),
                ElementsAre(root / "C.MDL", root / "Z.mdl", root / "_u.mdl", root / "a.mdl", root / "b.mdl"));
    // A target that is itself a file is taken whatever its extension.
    EXPECT_THAT(discover_mdl_targets(root / "notes.txt", false), ElementsAre(root / "notes.txt"));
}

// The walk hands paths over as it finds them, so it must find them in the
// order that sorting their texts gives: a name that a folder's name begins
// with, and names on either side of the separator's byte, sort around it.
TEST(Discovery, PathsAreHandedOverAsFoundInPathTextOrder) {
    // Where the separator is a slash, its byte lies after - and . but before 0. The expected order
    // is therefore a-c/y.mdl, a.b/x.mdl, a.mdl, the contents of a, then a0.mdl. A walk that sorted
    // plain folder names would enter a before a-c and break it.
    const testing::TempDir dir;
    for (const char* name : {"a/x.mdl", "a.b/x.mdl", "a-c/y.mdl", "a0.mdl", "a.mdl", "a/b/z.mdl", "a/b.mdl",
                             "a/b0/q.mdl", "B/x.mdl", "b.mdl", "a/.mdl2/k.mdl", "\xc3\xa9/x.mdl", "~.mdl"}) {
        (void)dir.file(name, "x");
    }
    std::vector<fs::path> handed;
    discover_mdl_targets(dir.path(), true, nullptr,
                         [&handed](mdl::FoundFile file) { handed.push_back(std::move(file.path)); });
    std::vector<fs::path> sorted = handed;
    // Sorts a copy by native text to get the expected order without relying on the walk.
    std::sort(sorted.begin(), sorted.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    EXPECT_EQ(handed.size(), 13U);
    EXPECT_EQ(handed, sorted);
    EXPECT_EQ(discover_mdl_targets(dir.path()), sorted);
}

TEST(Discovery, ATargetThatIsNeitherFileNorFolderIsRefusedBeforeProgress) {
    const testing::TempDir dir;
    const fs::path missing = dir.path() / "missing";
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    try {
        (void)run_scan_loop(missing, nullptr, true, [&](std::int64_t d, std::int64_t t) { calls.emplace_back(d, t); });
        FAIL() << "expected ScanTargetError";
    } catch (const ScanTargetError& error) {
        EXPECT_EQ(error.what(), missing.string() + " is not a file or directory");
    }
    // Not even a first 0 of n may be reported, since the target is checked before anything is
    // counted.
    EXPECT_THAT(calls, IsEmpty());
}

TEST(ScanLoop, EmptyFolder) {
    const testing::TempDir dir;
    const auto master = dir.file("master.txt", "r { control jaw }");
    fs::create_directory(dir.path() / "models");
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    const ScanReport report = run_model_scan(dir.path() / "models", master, true,
                                             [&](std::int64_t d, std::int64_t t) { calls.emplace_back(d, t); });
    EXPECT_EQ(report.models_found, 0);
    EXPECT_THAT(report.controls, IsEmpty());
    EXPECT_THAT(report.models, IsEmpty());
    // An empty folder still gives one progress report, so a caller waiting for the total gets its
    // answer.
    EXPECT_THAT(calls, ElementsAre(Pair(0, 0)));
    // The summary is there because a Master was given, even though it has nothing to count.
    ASSERT_TRUE(report.master_summary.has_value());
    EXPECT_EQ(report.master_summary->total_unique_controls, 0);
    EXPECT_EQ(report.master_summary->exact + report.master_summary->case_only + report.master_summary->missing, 0);
    EXPECT_EQ(report.target, dir.path() / "models");
    EXPECT_EQ(report.master_path, master);
}

TEST(ScanLoop, StatusesCountsAndOrders) {
    const testing::TempDir dir;
    ModelSpec v47 = model_with_bones({bone("root")});
    v47.version = 47;
    ModelSpec incomplete;
    incomplete.bones = {bone("root"), bone("spine", 0)};
    incomplete.flexcontrollerui = {mono("smile", 0)};
    testing::ByteImage broken_ui(0);
    broken_ui.append(testing::build_model(incomplete));
    // Just the UI table is broken, so the bones of this model still count and its smile control
    // does not.
    broken_ui.put_i32(testing::hdr::FLEXCONTROLLERUIINDEX, 1 << 30);
    ModelSpec complete;
    complete.bones = {bone("root"), bone("jaw", 0)};
    complete.flexcontrollers = {controller("c_jaw")};
    complete.flexcontrollerui = {mono("jaw", 0), mono("blink", 0)};

    (void)dir.file("d_v47.mdl", testing::build_model(v47));
    (void)dir.file("c_incomplete.mdl", broken_ui.finish());
    (void)dir.file("b_text.mdl", "not a model at all, just some text that is long enough to have a header....");
    (void)dir.file("a_complete.mdl", testing::build_model(complete));
    (void)dir.file("e_short.mdl", "IDST");

    std::vector<std::string> events;
    const ScanReport report = run_model_scan(
        dir.path(), std::nullopt, true,
        [&](std::int64_t d, std::int64_t t) { events.push_back(std::to_string(d) + "/" + std::to_string(t)); },
        [&](const ModelReportView& model, const mdl::ModelFile& file, const MasterIndex* index) {
            // The hook sees the very bytes the report was built from.
            EXPECT_EQ(file.header.path, model.source_path);
            EXPECT_EQ(static_cast<std::int64_t>(file.bytes.size()), file.file_size());
            events.push_back(model.source_path.filename().string() + (index ? " with master" : ""));
        });
    // The total is reported before the first model, and each model's hook runs before the count
    // that includes it. Failed and unsupported models reach the hook as well. Without a Master the
    // hook is given a null index.
    EXPECT_THAT(events, ElementsAre("0/5", "a_complete.mdl", "1/5", "b_text.mdl", "2/5", "c_incomplete.mdl", "3/5",
                                    "d_v47.mdl", "4/5", "e_short.mdl", "5/5"));
    EXPECT_EQ(report.models_found, 5);
    EXPECT_EQ(report.models_complete, 1);
    EXPECT_EQ(report.models_incomplete, 1);
    EXPECT_EQ(report.models_unsupported, 1);
    EXPECT_EQ(report.models_failed, 2);
    // Scanned means complete or incomplete. The unsupported model and the two failed ones are left
    // out.
    EXPECT_EQ(report.models_scanned(), 2);
    EXPECT_EQ(report.master_summary, std::nullopt);
    ASSERT_EQ(report.unsupported_models.size(), 1U);
    EXPECT_EQ(report.unsupported_models[0].first, dir.path() / "d_v47.mdl");
    EXPECT_EQ(report.unsupported_models[0].second,
              "bones: Bone extraction is only supported for MDL versions {44, 46, 48, 49} in this milestone; "
              "this file is v47");
    ASSERT_EQ(report.failed_models.size(), 2U);
    EXPECT_EQ(report.failed_models[0].first, dir.path() / "b_text.mdl");
    // This file has only four bytes, so its length is refused before anything in the header is
    // judged.
    EXPECT_EQ(report.failed_models[1].second, "bones: File is only 4 bytes; the verified header region needs 80");

    std::vector<std::string> identities;
    for (const auto& entry : report.controls) {
        identities.push_back(std::string(entry.literal) + "/" + std::string(entry.control_type) + "/" +
                             std::to_string(entry.occurrences));
        EXPECT_EQ(entry.master_match, std::nullopt);
    }
    // Sorted by literal and then by type, with Bone before Flex. root counts 2, from the complete
    // and the incomplete model; the v47 model has a root too, but its bones are never read.
    EXPECT_THAT(identities, ElementsAre("blink/Flex/1", "jaw/Bone/1", "jaw/Flex/1", "root/Bone/2", "spine/Bone/1"));
    EXPECT_THAT(names_of(entry_of(report, "root", "Bone").model_paths()),
                ElementsAre((dir.path() / "a_complete.mdl").string(), (dir.path() / "c_incomplete.mdl").string()));

    ASSERT_EQ(report.models.size(), 5U);
    const ScannedModel& first = report.models[0];
    EXPECT_EQ(first.status, PARSE_STATUS_OK);
    EXPECT_EQ(first.bone_count, 2);
    EXPECT_EQ(first.flex_ui_count, 2);
    EXPECT_EQ(first.total_control_count, 4);
    EXPECT_THAT(first.controls(),
                ElementsAre(Pair("blink", "Flex"), Pair("jaw", "Bone"), Pair("jaw", "Flex"), Pair("root", "Bone")));
    ASSERT_EQ(first.control_details().size(), 4U);
    // The details run parallel to controls(), so the same index means the same control in both.
    for (std::size_t i = 0; i < first.control_details().size(); ++i) {
        EXPECT_EQ(first.control_details()[i].literal(), first.controls()[i].first);
        EXPECT_EQ(first.control_details()[i].control_type(), first.controls()[i].second);
    }
    const ScannedModel& partial = report.models[2];
    EXPECT_EQ(partial.status, PARSE_STATUS_INCOMPLETE);
    EXPECT_EQ(partial.status_detail, "flexcontrollerui:out_of_bounds");
    EXPECT_EQ(partial.bone_count, 2);
    EXPECT_EQ(partial.flex_ui_count, 0);
    const ScannedModel& unsupported = report.models[3];
    EXPECT_EQ(unsupported.status, PARSE_STATUS_UNSUPPORTED_VERSION);
    EXPECT_EQ(unsupported.mdl_version, 47);
    EXPECT_EQ(unsupported.total_control_count, 0);
    EXPECT_THAT(unsupported.controls(), IsEmpty());
    // Each model falls under exactly one of the four statuses.
    EXPECT_EQ(report.models_found,
              report.models_complete + report.models_incomplete + report.models_unsupported + report.models_failed);
}

TEST(ScanLoop, NameDeclaredTwiceInOneModelCountsOnceAndFirstBoneWins) {
    const testing::TempDir dir;
    (void)dir.file("one.mdl", model_bytes({bone("root"), bone("arm"), bone("arm", 0)}));
    (void)dir.file("two.mdl", model_bytes({bone("arm")}));
    (void)dir.file("three.mdl", model_bytes({bone("arm")}));
    const ScanReport report = run_model_scan(dir.path());
    const ControlEntry& arm = entry_of(report, "arm", "Bone");
    // One for each model that has the name, although one.mdl declares it twice.
    EXPECT_EQ(arm.occurrences, 3);
    EXPECT_EQ(arm.model_paths().size(), 3U);
    const ScannedModel& one = report.models[0];
    EXPECT_EQ(one.path, dir.path() / "one.mdl");
    // Counts distinct names and not records: the three bones have two names.
    EXPECT_EQ(one.bone_count, 2);
    // The first arm has no parent, the second hangs from root. The details come from the first.
    EXPECT_EQ(detail_of(one, "arm").parent_bone(), std::nullopt);
}

TEST(ScanLoop, SingleFileTargetWithAnyExtensionIsRead) {
    const testing::TempDir dir;
    const auto file = dir.file("readme.txt", "hello");
    // Recursion is off, which makes no difference for a file target.
    const ScanReport report = run_model_scan(file, std::nullopt, false);
    EXPECT_EQ(report.models_found, 1);
    ASSERT_EQ(report.failed_models.size(), 1U);
    EXPECT_EQ(report.failed_models[0].first, file);
}

TEST(ScanLoop, ErrorsFromTheHookReachTheCaller) {
    const testing::TempDir dir;
    (void)dir.file("a.mdl", model_bytes({bone("root")}));
    // A failing hook ends the scan with its own exception. It is not recorded as a failed model,
    // as an unreadable file would be.
    EXPECT_THROW(
        (void)run_scan_loop(dir.path(), nullptr, true, {},
                            [](const ModelReportView&, const mdl::ModelFile&) { throw std::runtime_error("stop"); }),
        std::runtime_error);
}

TEST(ScanLoop, AStopRequestEndsTheScanBetweenTwoModels) {
    const testing::TempDir dir;
    for (const char* name : {"a.mdl", "b.mdl", "c.mdl", "d.mdl"}) {
        (void)dir.file(name, model_bytes({bone("root")}));
    }
    int hooked = 0;
    const auto count = [&](const ModelReportView&, const mdl::ModelFile&, const MasterIndex*) { ++hooked; };
    // Threads reading ahead do not carry the scan past the stop.
    for (const unsigned threads : {1U, 4U}) {
        // A new request for each thread count, since the last one has already been made.
        common::StopRequest stop_early;
        const auto stop_after_two = [&](std::int64_t done, std::int64_t) {
            // The request is made in the progress call for the second model, so the third model's
            // hook must not run. With four threads later files may already have been read, but
            // they are not handed on.
            if (done == 2) {
                stop_early.request();
            }
        };
        hooked = 0;
        EXPECT_THROW((void)run_model_scan(dir.path(), std::nullopt, true, stop_after_two, count, &stop_early, threads),
                     common::Stopped);
        EXPECT_EQ(hooked, 2) << threads << " threads";
    }
    common::StopRequest stop;
    stop.request();
    // Asked before it starts, a scan reads nothing: the walk itself stops.
    EXPECT_THROW((void)discover_mdl_targets(dir.path(), true, &stop), common::Stopped);
    EXPECT_THROW((void)run_model_scan(dir.path(), std::nullopt, true, {}, count, &stop), common::Stopped);
    // Still the two from the loop above, so the scan that was stopped beforehand called no hook.
    EXPECT_EQ(hooked, 2);
    // Without a request it runs to the end.
    EXPECT_EQ(run_model_scan(dir.path(), std::nullopt, true, {}, count, nullptr).models_found, 4);
}

// Every model and every control of a scan, as text.
std::vector<std::string> report_as_text(const ScanReport& report) {
    // Comparing text shows the first line that differs. It covers statuses, counts, controls and
    // paths, but not parents, remaps or Master matches, so a difference in those would not show
    // here.
    std::vector<std::string> lines;
    for (const auto& model : report.models) {
        lines.push_back("model " + model.path.string() + " " + std::string(parse_status_text(model.status)) + " " +
                        model.status_detail + " " + std::to_string(model.bone_count) + " " +
                        std::to_string(model.flex_ui_count));
        for (const ControlOccurrence detail : model.control_details()) {
            lines.push_back("  " + std::string(detail.literal()) + " " + std::string(detail.control_type()));
        }
    }
    for (const auto& entry : report.controls) {
        lines.push_back("control " + std::string(entry.literal) + " " + std::string(entry.control_type) + " " +
                        std::to_string(entry.occurrences));
        for (const auto path : entry.model_paths()) {
            lines.push_back("  " + std::string(path));
        }
    }
    return lines;
}

// Everything a scan gives, as text: the hook's and the progress calls in
// their order, then the report.
std::vector<std::string> scan_as_text(const fs::path& root, unsigned threads) {
    // The callbacks append without a lock, so the scan must not call them from two threads at
    // once. That the calls come in the same order is part of what is compared.
    std::vector<std::string> lines;
    const ScanReport report = run_model_scan(
        root, std::nullopt, true,
        [&](std::int64_t done, std::int64_t total) {
            lines.push_back(std::to_string(done) + "/" + std::to_string(total));
        },
        [&](const ModelReportView& model, const mdl::ModelFile& file, const MasterIndex*) {
            lines.push_back("hook " + model.source_path.string() + " " + file.header.path.string() + " " +
                            std::to_string(file.bytes.size()) + " " + std::to_string(model.bones.size()));
        },
        nullptr, threads);
    const std::vector<std::string> reported = report_as_text(report);
    lines.insert(lines.end(), reported.begin(), reported.end());
    return lines;
}

// Models of every status and of very different sizes, so that reading
// threads finish out of order, in a few folders.
void write_mixed_models(const testing::TempDir& dir, int count) {
    for (int i = 0; i < count; ++i) {
        // Three folders taken in turn, so the order by path text differs from the order of the
        // numbers: m10 sorts before m4.
        const std::string name = "f" + std::to_string(i % 3) + "/m" + std::to_string(i) + ".mdl";
        std::vector<testing::BoneSpec> bones{bone("root")};
        // From 0 to 240 extra bones, in steps of 40. The names begin at the model's own number, so
        // neighbouring models share many of them but not all.
        for (int b = 0; b < (i % 7) * 40; ++b) {
            bones.push_back(bone("b" + std::to_string(b + i), 0));
        }
        ModelSpec blueprint = model_with_bones(std::move(bones));
        blueprint.version = i % 11 == 5 ? 47 : 49;
        // Each model has a controller name of its own, which the others do not share.
        blueprint.flexcontrollers = {controller("c" + std::to_string(i))};
        blueprint.flexcontrollerui = {mono("smile", 0), mono("f" + std::to_string(i % 4), 0)};
        // The cut to 200 bytes is tested first, then the plain text. Model 3 is cut, model 4 is
        // text, model 5 is a whole v47 file, and model 16 is a v47 file that is cut.
        const std::string bytes = testing::build_model(blueprint);
        (void)dir.file(name, i % 13 == 3 ? bytes.substr(0, 200) : i % 17 == 4 ? "text" : bytes);
    }
}

TEST(ScanLoop, ManyThreadsGiveTheOneThreadScan) {
    const testing::TempDir dir;
    write_mixed_models(dir, 40);
    const std::vector<std::string> one = scan_as_text(dir.path(), 1);
    // Guards against a comparison of two scans that are both nearly empty.
    EXPECT_GT(one.size(), 200U);
    for (const unsigned threads : {2U, 4U}) {
        EXPECT_EQ(scan_as_text(dir.path(), threads), one) << threads << " threads";
    }
}

// Without a hook, the models read while the walk goes on are filed at once;
// the first progress report still carries the total, and the one after it
// counts what was filed during the walk.
TEST(ScanLoop, WithoutAHookModelsFiledDuringTheWalkGiveTheSameScan) {
    const testing::TempDir dir;
    write_mixed_models(dir, 400);
    // The expected result comes from one thread, with no callbacks at all.
    const std::vector<std::string> expected =
        report_as_text(run_model_scan(dir.path(), std::nullopt, true, {}, {}, nullptr, 1));
    for (const unsigned threads : {2U, 4U}) {
        std::vector<std::pair<std::int64_t, std::int64_t>> progress;
        const ScanReport report = run_model_scan(
            dir.path(), std::nullopt, true,
            [&progress](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); }, {}, nullptr,
            threads);
        EXPECT_EQ(report_as_text(report), expected) << threads << " threads";
        ASSERT_FALSE(progress.empty());
        // The total is known only when the walk has ended, so the first report waits for that even
        // if models have been filed by then.
        EXPECT_EQ(progress.front(), std::make_pair(std::int64_t{0}, std::int64_t{400}));
        EXPECT_EQ(progress.back(), std::make_pair(std::int64_t{400}, std::int64_t{400}));
        for (std::size_t i = 1; i < progress.size(); ++i) {
            // The count may jump, for example from 0 to 37, when models were filed during the
            // walk, but it may not repeat or fall.
            EXPECT_GT(progress[i].first, progress[i - 1].first);
            EXPECT_EQ(progress[i].second, 400);
        }
    }
}

TEST(ScanLoop, MasterProblemsStopTheScanBeforeDiscovery) {
    const testing::TempDir dir;
    const auto broken = dir.file("broken.txt", "r { control");
    int calls = 0;
    const auto count = [&](std::int64_t, std::int64_t) { ++calls; };
    // Both the target and the Master are bad here. Getting the Master's error shows that it is
    // read before the target is looked at.
    EXPECT_THROW((void)run_model_scan(dir.path() / "missing", broken, true, count), MasterParseError);
    EXPECT_THROW((void)run_model_scan(dir.path(), dir.path() / "absent.txt", true, count), std::system_error);
    // Neither scan got as far as its first progress report.
    EXPECT_EQ(calls, 0);
}

TEST(ScanLoop, BoneHierarchyDetails) {
    const testing::TempDir dir;
    // 0 pelvis, 1 spine -> pelvis, 2 neck -> spine, 3 head -> neck, 4 unnamed -> pelvis,
    // 5 hand -> unnamed, 6 self -> self, 7 cyc_a -> cyc_b, 8 cyc_b -> cyc_a, 9 tail -> spine,
    // 10 orphan -> 99 (invalid).
    std::vector<testing::BoneSpec> bones = {bone("pelvis"),   bone("spine", 0), bone("neck", 1),   bone("head", 2),
                                            bone("", 0),      bone("hand", 4),  bone("self", 6),   bone("cyc_a", 8),
                                            bone("cyc_b", 7), bone("tail", 1),  bone("orphan", 99)};
    (void)dir.file("m.mdl", model_bytes(bones));
    const ScanReport report = run_model_scan(dir.path());
    ASSERT_EQ(report.models.size(), 1U);
    const ScannedModel& model = report.models[0];
    // Eleven records, of which the unnamed one is not counted.
    EXPECT_EQ(model.bone_count, 10);

    const auto& head = detail_of(model, "head");
    EXPECT_EQ(head.parent_bone(), "neck");
    // Ancestors run from the root down to the direct parent.
    EXPECT_THAT(names_of(bone_ancestors(head)), ElementsAre("pelvis", "spine", "neck"));
    EXPECT_THAT(names_of(detail_of(model, "spine").direct_children()), ElementsAre("neck", "tail"));
    // The unnamed child of the pelvis is skipped among its children.
    EXPECT_THAT(names_of(detail_of(model, "pelvis").direct_children()), ElementsAre("spine"));

    // The parent has no name to report. The path is then empty as a whole, although the named
    // pelvis stands above the unnamed bone.
    const auto& hand = detail_of(model, "hand");
    EXPECT_EQ(hand.parent_bone(), std::nullopt);
    EXPECT_THAT(bone_ancestors(hand), IsEmpty());

    // The parent is reported as it is stored, but the walk upwards would never end, so there are
    // no ancestors.
    const auto& self = detail_of(model, "self");
    EXPECT_EQ(self.parent_bone(), "self");
    EXPECT_THAT(bone_ancestors(self), IsEmpty());

    // Two bones that name each other are handled like one that names itself. Bones in a loop also
    // get no children, although cyc_a names cyc_b as its parent.
    const auto& cycle = detail_of(model, "cyc_a");
    EXPECT_EQ(cycle.parent_bone(), "cyc_b");
    EXPECT_THAT(bone_ancestors(cycle), IsEmpty());
    EXPECT_THAT(detail_of(model, "cyc_b").direct_children(), IsEmpty());

    // Index 99 is outside the eleven bones and is treated as no parent.
    const auto& orphan = detail_of(model, "orphan");
    EXPECT_EQ(orphan.parent_bone(), std::nullopt);
    EXPECT_THAT(bone_ancestors(orphan), IsEmpty());
    // A bone has no value for stereo, which is different from a flex control that says false.
    EXPECT_EQ(orphan.stereo(), std::nullopt);
    EXPECT_THAT(orphan.flex_controller_refs(), IsEmpty());
}

// A chain thousands deep holds one set of parent links for the model, not a
// path per bone, and still gives each bone its whole path when asked.
TEST(ScanLoop, ADeepChainSharesOneSetOfLinksAcrossItsBones) {
    const testing::TempDir dir;
    (void)dir.file("deep.mdl", testing::bone_chain_model(3000));
    const ScanReport report = run_model_scan(dir.path());
    ASSERT_EQ(report.models.size(), 1U);
    const ScannedModel& model = report.models[0];
    ASSERT_EQ(model.control_details().size(), 3000U);
    const ControlOccurrence deepest = detail_of(model, "bone2999");
    for (const ControlOccurrence detail : model.control_details()) {
        // The details all point to the one facts object that the model holds.
        EXPECT_EQ(detail.facts, model.facts.get());
    }
    // One link per bone. Storing every path in full would take 0 + 1 + ... + 2999 = 4,498,500
    // names.
    EXPECT_EQ(model.facts->parents.size(), 3000U);
    const std::vector<std::string_view> path = bone_ancestors(deepest);
    // The deepest bone has every other bone above it, but not itself.
    ASSERT_EQ(path.size(), 2999U);
    EXPECT_EQ(path.front(), "bone0");
    EXPECT_EQ(path.back(), "bone2998");

    (void)dir.file("deep.mdl", testing::bone_chain_model(3000, true));  // one loop: no bone has ancestors
    // The file was written again under the same name, so this scan reads the looped chain and not
    // the straight one.
    const ScanReport looped = run_model_scan(dir.path());
    EXPECT_THAT(bone_ancestors(detail_of(looped.models[0], "bone2999")), IsEmpty());
}

TEST(ScanLoop, FlexControlDetails) {
    const testing::TempDir dir;
    ModelSpec blueprint;
    blueprint.flexcontrollers = {controller("blink_l"), controller("blink_r"), controller("smile"), controller("gone")};
    // The fourth controller loses its name but keeps its slot, so that frown can refer to it.
    blueprint.flexcontrollers[3].raw_name_offset = -100000;
    testing::FlexUISpec nway = mono("mouth", 2);
    nway.remap = 2;
    nway.controller1 = 0;
    nway.controller2 = 1;
    testing::FlexUISpec unnamed_slot = mono("frown", 3);
    testing::FlexUISpec odd_remap = mono("odd", 2);
    odd_remap.remap = 7;
    // blink is declared twice, first as stereo and last as mono. Its details must come from the
    // first, and the five records give four controls.
    blueprint.flexcontrollerui = {fixtures::stereo("blink", 0, 1), nway, unnamed_slot, odd_remap, mono("blink", 2)};
    (void)dir.file("m.mdl", testing::build_model(blueprint));
    const ScanReport report = run_model_scan(dir.path());
    const ScannedModel& model = report.models.at(0);
    EXPECT_EQ(model.flex_ui_count, 4);

    const auto& blink = detail_of(model, "blink");
    EXPECT_EQ(blink.stereo(), true);
    EXPECT_EQ(blink.flex_remap_symbol(), "PASSTHRU");
    EXPECT_EQ(blink.flex_remap_raw(), 0);
    // Each controller is listed with the side it drives, left before right.
    EXPECT_THAT(blink.flex_controller_refs(), ElementsAre(Pair("left", "blink_l"), Pair("right", "blink_r")));
    EXPECT_EQ(blink.parent_bone(), std::nullopt);
    EXPECT_THAT(bone_ancestors(blink), IsEmpty());

    // Slot 3 exists, but its controller has no usable name, so the reference is left out and not
    // listed with an empty name.
    EXPECT_THAT(detail_of(model, "frown").flex_controller_refs(), IsEmpty());
    const auto& odd = detail_of(model, "odd");
    // A remap number without a symbol gives no symbol, while the raw number is kept.
    EXPECT_EQ(odd.flex_remap_symbol(), std::nullopt);
    EXPECT_EQ(odd.flex_remap_raw(), 7);
    EXPECT_EQ(detail_of(model, "mouth").flex_remap_symbol(), "NWAY");
}

TEST(ScanLoop, ModelsWithEqualFactsShareThemAndAnyDifferenceKeepsItsOwn) {
    const testing::TempDir dir;
    ModelSpec blueprint;
    blueprint.bones = {bone("root"), bone("jaw", 0)};
    blueprint.flexcontrollers = {controller("smile")};
    blueprint.flexcontrollerui = {mono("smile", 0)};
    (void)dir.file("a.mdl", testing::build_model(blueprint));
    (void)dir.file("b.mdl", testing::build_model(blueprint));
    // Each model from here on differs from the first in one thing: a parent link, a remap number,
    // a bone name, then a controller name.
    ModelSpec relinked = blueprint;
    relinked.bones = {bone("root"), bone("jaw")};
    (void)dir.file("c.mdl", testing::build_model(relinked));
    ModelSpec remapped = blueprint;
    remapped.flexcontrollerui[0].remap = 7;
    (void)dir.file("d.mdl", testing::build_model(remapped));
    ModelSpec renamed_bone = blueprint;
    renamed_bone.bones[1] = bone("chin", 0);
    (void)dir.file("e.mdl", testing::build_model(renamed_bone));
    ModelSpec renamed_controller = blueprint;
    renamed_controller.flexcontrollers = {controller("grin")};
    (void)dir.file("f.mdl", testing::build_model(renamed_controller));

    const ScanReport report = run_model_scan(dir.path());
    ASSERT_EQ(report.models.size(), 6U);
    // Compares the pointers, so the two models have to share one object and not merely hold equal
    // ones.
    EXPECT_EQ(report.models[0].facts, report.models[1].facts);
    for (std::size_t other = 2; other < report.models.size(); ++other) {
        EXPECT_NE(report.models[0].facts, report.models[other].facts) << other;
    }
    EXPECT_EQ(detail_of(report.models[1], "jaw").parent_bone(), "root");
    EXPECT_EQ(detail_of(report.models[2], "jaw").parent_bone(), std::nullopt);
    EXPECT_EQ(detail_of(report.models[0], "smile").flex_remap_raw(), 0);
    EXPECT_EQ(detail_of(report.models[3], "smile").flex_remap_raw(), 7);
    EXPECT_EQ(detail_of(report.models[4], "chin").parent_bone(), "root");
    // If facts were shared by literal alone, this would still say smile, because the control's own
    // name has not changed.
    EXPECT_THAT(detail_of(report.models[5], "smile").flex_controller_refs(), ElementsAre(Pair("mono", "grin")));
}

TEST(MasterClassification, StatesCandidatesAndGroupPaths) {
    const testing::TempDir dir;
    const auto master = dir.file("master.txt", R"(r {
        control top
        Face { control Jaw control JAW control blink control blink }
        Body { control jaw_open control Jaw_Open Arms { control JAW } }
    })");
    ModelSpec blueprint;
    blueprint.bones = {bone("jaw"), bone("top"), bone("blink"), bone("jaw_open"), bone("none")};
    blueprint.flexcontrollers = {controller("c")};
    blueprint.flexcontrollerui = {mono("jaw", 0), mono("Jaw_Open", 0)};
    (void)dir.file("m.mdl", testing::build_model(blueprint));
    const ScanReport report = run_model_scan(dir.path(), master);

    const ControlEntry& jaw_bone = entry_of(report, "jaw", "Bone");
    const ControlEntry& jaw_flex = entry_of(report, "jaw", "Flex");
    for (const ControlEntry* jaw : {&jaw_bone, &jaw_flex}) {
        EXPECT_EQ(jaw->master_match, MASTER_MATCH_CASE_ONLY);
        // Candidates come in the order the Master first declares them, each with the groups it is
        // found in. The bone and the flex control get the same ones, because matching looks at the
        // literal and not at the type.
        ASSERT_EQ(jaw->master_candidates.size(), 2U);
        EXPECT_EQ(jaw->master_candidates[0].variant, "Jaw");
        EXPECT_THAT(jaw->master_candidates[0].group_paths, ElementsAre(ElementsAre("Face")));
        EXPECT_EQ(jaw->master_candidates[1].variant, "JAW");
        EXPECT_THAT(jaw->master_candidates[1].group_paths,
                    ElementsAre(ElementsAre("Face"), ElementsAre("Body", "Arms")));
        // The paths of all candidates in a row: one from Jaw and two from JAW. Face appears twice
        // because repeated paths are kept.
        EXPECT_THAT(jaw->master_group_paths,
                    ElementsAre(ElementsAre("Face"), ElementsAre("Face"), ElementsAre("Body", "Arms")));
    }
    const ControlEntry& top = entry_of(report, "top", "Bone");
    EXPECT_EQ(top.master_match, MASTER_MATCH_EXACT);
    // One path that is empty means the control stands directly in the root. A control the Master
    // lacks has no paths at all.
    EXPECT_THAT(top.master_group_paths, ElementsAre(IsEmpty()));
    const ControlEntry& blink = entry_of(report, "blink", "Bone");
    EXPECT_EQ(blink.master_match, MASTER_MATCH_EXACT);
    EXPECT_THAT(blink.master_group_paths, ElementsAre(ElementsAre("Face"), ElementsAre("Face")));
    // An exact match wins over the Master's other spellings.
    const ControlEntry& open = entry_of(report, "jaw_open", "Bone");
    EXPECT_EQ(open.master_match, MASTER_MATCH_EXACT);
    EXPECT_THAT(open.master_candidates, IsEmpty());
    // The path of Jaw_Open, also in Body, is not added, since the exact spelling was found.
    EXPECT_THAT(open.master_group_paths, ElementsAre(ElementsAre("Body")));
    const ControlEntry& none = entry_of(report, "none", "Bone");
    EXPECT_EQ(none.master_match, MASTER_MATCH_MISSING);
    EXPECT_THAT(none.master_group_paths, IsEmpty());
    EXPECT_THAT(none.master_candidates, IsEmpty());

    ASSERT_TRUE(report.master_summary.has_value());
    // The exact ones are top, blink, jaw_open and Jaw_Open, the two jaw controls differ in case,
    // and none is missing: 4 + 2 + 1 = 7.
    EXPECT_EQ(report.master_summary->total_unique_controls, 7);
    EXPECT_EQ(report.master_summary->exact, 4);
    EXPECT_EQ(report.master_summary->case_only, 2);
    EXPECT_EQ(report.master_summary->missing, 1);
}

TEST(MasterClassification, EachStateHasItsReportText) {
    const std::vector<std::pair<MasterMatch, std::string_view>> texts = {
        {MASTER_MATCH_EXACT, "EXACT"}, {MASTER_MATCH_CASE_ONLY, "CASE_ONLY"}, {MASTER_MATCH_MISSING, "MISSING"}};
    for (const auto& [state, text] : texts) {
        EXPECT_EQ(master_match_text(state), text);
    }
}

TEST(MasterClassification, AMasterNeverChangesTheInventory) {
    const testing::TempDir dir;
    const auto master = dir.file("master.txt", "r { control root }");
    (void)dir.file("models/a.mdl", model_bytes({bone("root"), bone("x", 0)}));
    (void)dir.file("models/b.mdl", model_bytes({bone("y")}));
    const ScanReport plain = run_model_scan(dir.path() / "models");
    const ScanReport with_master = run_model_scan(dir.path() / "models", master);
    // Also keeps the loop below within both lists.
    ASSERT_EQ(plain.controls.size(), with_master.controls.size());
    for (std::size_t i = 0; i < plain.controls.size(); ++i) {
        EXPECT_EQ(plain.controls[i].literal, with_master.controls[i].literal);
        EXPECT_EQ(plain.controls[i].occurrences, with_master.controls[i].occurrences);
    }
}

// One report object is changed and passed in again, so the aggregator must not hold on to it after
// add_model returns.
TEST(ScanAggregatorTest, ReportsFedByHandKeepTheirOrderAndPathsAreASet) {
    ScanAggregator aggregator;
    ModelReportView report;
    report.source_path = "/b.mdl";
    report.parse_status = PARSE_STATUS_OK;
    report.status_detail = "ok";
    report.bones.push_back(BoneObservationView{});
    report.bones[0].name = "root";
    aggregator.add_model(report);
    report.source_path = "/a.mdl";
    aggregator.add_model(report);
    report.source_path = "/b.mdl";
    aggregator.add_model(report);
    const ScanReport result = aggregator.build_report();
    ASSERT_EQ(result.controls.size(), 1U);
    // Each add_model counts, so a path fed twice counts twice here but is listed once below, in
    // sorted order.
    EXPECT_EQ(result.controls[0].occurrences, 3);
    EXPECT_THAT(names_of(result.controls[0].model_paths()), ElementsAre("/a.mdl", "/b.mdl"));
    // Models keep the order in which they were fed, unlike the paths.
    EXPECT_EQ(result.models[0].path, "/b.mdl");
    // The aggregator is told of no target, so the report has none.
    EXPECT_EQ(result.target, std::nullopt);
}

TEST(CorpusScan, RealModelsAgainstTheRealMaster) {
    const auto corpus = testing::corpus_dir();
    if (!corpus) {
        // Without the corpus the test is skipped and does not fail.
        GTEST_SKIP() << "corpus not present";
    }
    const fs::path master = *corpus / "masters/tf/cfg/sfm_defaultanimationgroups.txt";
    const ScanReport report = run_model_scan(*corpus / "models", master);
    EXPECT_GT(report.models_found, 500);
    EXPECT_EQ(report.models_found, report.models_complete);
    EXPECT_EQ(report.models_found,
              report.models_complete + report.models_incomplete + report.models_unsupported + report.models_failed);
    for (const auto& model : report.models) {
        // Adds the path and detail of each model that is not ok, which the counts above do not
        // show.
        EXPECT_EQ(model.status, PARSE_STATUS_OK) << model.path << ": " << model.status_detail;
    }

    const ScanReport scout = run_model_scan(*corpus / "models/tf", master);
    ASSERT_EQ(scout.models.size(), 1U);
    EXPECT_EQ(scout.models[0].bone_count, 78);
    EXPECT_EQ(scout.models[0].flex_ui_count, 40);
    ASSERT_TRUE(scout.master_summary.has_value());
    // 57 exact and 61 missing make 118, which is the 78 bones and 40 flex controls of this one
    // model.
    EXPECT_EQ(scout.master_summary->exact, 57);
    EXPECT_EQ(scout.master_summary->missing, 61);
    EXPECT_EQ(scout.master_summary->case_only, 0);
    for (const auto& entry : scout.controls) {
        EXPECT_TRUE(entry.master_match == MASTER_MATCH_EXACT || entry.master_match == MASTER_MATCH_MISSING)
            << entry.literal;
    }
}

}  // namespace
}  // namespace korvel::scan
