#pragma once
// Whole model files in the shapes a damaged or hostile file takes to make a
// reader's work enormous: many owners over one shared nested table, and
// bone chains that are very deep or loop. Tests assert their bounded
// statuses; the benchmarks and the fuzz seeds use the same bytes.

#include <cstdint>
#include <string>

namespace korvel::testing {

// `sets` hitbox sets that all point at one table of `hitboxes` hitboxes.
[[nodiscard]] std::string shared_hitbox_table_model(std::int32_t sets, std::int32_t hitboxes);
// `chains` IK chains that all point at one table of `links` links.
[[nodiscard]] std::string shared_ik_link_table_model(std::int32_t chains, std::int32_t links);
// `bones` bones, each the child of the one before; with `loop` the first
// names the last as its parent, so the whole chain is one cycle.
[[nodiscard]] std::string bone_chain_model(std::int32_t bones, bool loop = false);

}  // namespace korvel::testing
