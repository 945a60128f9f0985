/*
 * Looks beside a model for five companion files and reports those that are missing, unreadable or
 * stamped with another checksum. check_companions builds each expected name from the model's stem
 * and looks it up in the folder listing. A listed file has its first bytes read by read_head and
 * passed to judge, which returns at most one problem. Read failures travel as text in Head, so a
 * system error on one companion becomes a problem and the loop goes on to the next.
 */
#include "health/companions.h"

#include "common/byte_view.h"
#include "common/path_text.h"

#include <array>
#include <string>
#include <string_view>
#include <system_error>

namespace korvel::health {

namespace {

constexpr std::int64_t NUMBODYPARTS_OFFSET = 232;
constexpr std::string_view VVD_SIGNATURE = "IDSV";

// A companion by its name's ending, where its checksum lies, and whether a
// model with bodyparts cannot do without it.
struct CompanionKind {
    std::string_view suffix;
    std::int64_t checksum_offset;
    bool required;
};

// Problems are added in this order. Each offset plus four must stay within HEAD_BYTES (16 + 4 =
// 20), or judge would find every file of that kind too short.
constexpr std::array<CompanionKind, 5> COMPANIONS{{
    {".vvd", 8, true},
    {".dx90.vtx", 16, true},
    {".phy", 12, false},
    {".dx80.vtx", 16, false},
    {".sw.vtx", 16, false},
}};

// The largest checksum offset, plus the field.
constexpr std::size_t HEAD_BYTES = 20;

// Changes only the bytes A to Z, whatever the locale, so the bytes of non-ASCII characters pass
// through untouched.
std::string ascii_lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

// The model's file name without its ".mdl" (in any case).
std::string model_stem(const mdl::ModelFile& model) {
    const std::string name = common::path_text(model.header.path.filename());
    // Cuts the last four characters unseen: "Crate.MDL" gives "Crate". A shorter name is kept
    // whole.
    return name.size() >= 4 ? name.substr(0, name.size() - 4) : name;
}

struct Head {
    std::string bytes;
    std::string error;  // the system's text when the file could not be read
};

// The first bytes of the companion named `name` in the model's folder.
Head read_head(const mdl::ModelFile& model, const ModelFolder& folder, const std::string& name) {
    Head head;
    try {
        const std::filesystem::path path = model.header.path.parent_path() / common::path_from_text(name);
        if (auto bytes = common::read_file_start(path, HEAD_BYTES, folder.handle)) {
            head.bytes = std::move(*bytes);
        } else {
            // An empty result is turned into an error text, so that judge does not take it for a
            // file of 0 bytes.
            head.error = "the file is gone";
        }
    } catch (const std::system_error& error) {
        head.error = error.code().message();
    }
    return head;
}

Problem companion_problem(ProblemKind kind, const std::string& file) {
    Problem problem;
    problem.kind = kind;
    problem.file = file;
    return problem;
}

// The problem of a present companion, if any.
std::optional<Problem> judge(const mdl::ModelFile& model, const CompanionKind& kind, const std::string& expected,
                             const Head& head) {
    if (!head.error.empty()) {
        Problem problem = companion_problem(ProblemKind::companion_unreadable, expected);
        problem.reason = head.error;
        return problem;
    }
    const common::ByteView bytes(head.bytes.data(), head.bytes.size());
    const auto checksum = bytes.i32(kind.checksum_offset);
    const bool vvd = kind.suffix == ".vvd";
    // A missing checksum means the head ended before the field did: a .vvd needs 8 + 4 = 12 bytes,
    // a .phy 16, a .vtx 20. The length is tested first and wins when both tests fail.
    if (!checksum || (vvd && bytes.clamp(0, 4).as_chars() != VVD_SIGNATURE)) {
        Problem problem = companion_problem(ProblemKind::companion_unreadable, expected);
        problem.reason = !checksum ? "the file is only " + std::to_string(head.bytes.size()) + " bytes long"
                                   : "the file does not start with IDSV";
        return problem;
    }
    // A header without a checksum is compared as 0.
    const std::int32_t model_checksum = model.header.checksum.value_or(0);
    if (*checksum != model_checksum) {
        Problem problem = companion_problem(ProblemKind::companion_checksum_mismatch, expected);
        problem.expected = model_checksum;
        problem.found = *checksum;
        return problem;
    }
    return std::nullopt;
}

}  // namespace

void check_companions(const mdl::ModelFile& model, const ModelFolder& folder, std::vector<Problem>& problems) {
    const bool has_bodyparts = model.view().i32_or0(NUMBODYPARTS_OFFSET) > 0;
    const std::string stem = model_stem(model);
    for (const CompanionKind& kind : COMPANIONS) {
        const std::string expected = stem + std::string(kind.suffix);
        // The lookup key is lower-cased, but problems carry the expected name in the model's own
        // case. Without a listing every companion counts as absent.
        const std::string* listed =
            folder.companions != nullptr ? folder.companions->find(ascii_lowered(expected)) : nullptr;
        if (listed == nullptr) {
            // An absent optional companion, or any absent one of a model without bodyparts, passes
            // silently.
            if (kind.required && has_bodyparts) {
                problems.push_back(companion_problem(ProblemKind::companion_missing, expected));
            }
            continue;
        }
        // Opens the name as the listing gives it, which may differ in case from the expected one.
        if (auto problem = judge(model, kind, expected, read_head(model, folder, *listed))) {
            problems.push_back(std::move(*problem));
        }
    }
}

}  // namespace korvel::health
