#pragma once
// Synthetic trees of character-like model files for the scale benchmarks:
// about 80 bones in a biped hierarchy and 50 flex UI controls with their
// controllers per model, a mix of versions, and a few broken files.

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvel::bench {

struct TreeSummary {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::int64_t broken = 0;       // truncated or not a model file
    std::int64_t unsupported = 0;  // an intact file of version 47
};

// The bytes of model number `n` of a tree. Most models share the standard
// names; each also carries a few names of its own family, so the inventory
// grows the way a real library's does. Every hundredth model is version 47,
// truncated, or not a model file.
[[nodiscard]] std::string character_model(std::int64_t n);

// Writes `count` models under `root` (500 per sub-folder) and a Master
// declaring part of their names at root/master.txt. With `model_bytes`, each
// intact model is padded at its end to that size, standing in for the mesh
// and animation data that real character models carry beside their tables.
TreeSummary generate_model_tree(const std::filesystem::path& root, std::int64_t count,
                                std::int64_t model_bytes = 0);

// A Master declaring about half of the standard names, some in another case.
[[nodiscard]] std::string bench_master_text();

}  // namespace korvel::bench
