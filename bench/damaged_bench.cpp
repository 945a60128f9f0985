// What the damaged shapes cost through the command line, as a user meets
// them: many hitbox sets or IK chains over one shared nested table, and bone
// chains thousands deep or looping. Each command runs as its own process and
// is measured by its wall-clock time and its peak resident memory.
//
//   korvel_damaged_bench

#include "measure.h"
#include "support/damaged_models.h"
#include "support/model_builder.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct Shape {
    std::string name;
    std::string bytes;
};

}  // namespace

int main() {
    using namespace korvel::testing;
    const TempDir scratch;
    fs::create_directories(scratch.path() / "tmp");
    const std::vector<Shape> shapes = {
        {"20,000 hitbox sets over one table of 50,000", shared_hitbox_table_model(20000, 50000)},
        {"4 hitbox sets over one table of 5,000 (at budget)", shared_hitbox_table_model(4, 5000)},
        {"20,000 IK chains over one table of 50,000 links", shared_ik_link_table_model(20000, 50000)},
        {"4 IK chains over one table of 5,000 (at budget)", shared_ik_link_table_model(4, 5000)},
        {"bone chain 632 deep (JSON ancestor paths at budget)", bone_chain_model(632)},
        {"bone chain 4,800 deep", bone_chain_model(4800)},
        {"bone chain of 4,800 in one loop", bone_chain_model(4800, true)},
    };
    std::printf("%-52s %-14s %9s %10s\n", "shape", "command", "seconds", "peak MiB");
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const fs::path folder = scratch.path() / ("shape" + std::to_string(i));
        const std::string model = (folder / "m.mdl").string();
        write_file(model, shapes[i].bytes);
        const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
            {"inspect", {"inspect", model}},
            {"inspect --json", {"inspect", "--json", model}},
            {"compare", {"compare", model, model}},
            {"scan --sqlite", {"scan", folder.string(), "--sqlite", (scratch.path() / "out.sqlite").string()}},
        };
        for (const auto& [label, args] : commands) {
            const korvel::bench::ProcessRun run =
                korvel::bench::run_process(KORVEL_CLI_PATH, args, scratch.path() / "tmp");
            std::printf("%-52s %-14s %9.3f %10.1f%s\n", shapes[i].name.c_str(), label.c_str(), run.wall, run.peak_mib,
                        WIFEXITED(run.status) && WEXITSTATUS(run.status) <= 1 ? "" : "  (failed)");
            fs::remove(scratch.path() / "out.sqlite");
        }
    }
    return 0;
}
