#pragma once
// The content of one run: every root a model needs, indexed once for the
// whole run however many models need it, and every material read once.
// Safe to use from the scan's reading threads at once.

#include "content/content_root.h"
#include "content/gameinfo.h"
#include "content/material.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::content {

// A damaged gameinfo.txt or VPK that a model's roots include.
struct ContentProblem {
    std::string path;    // the file's path text
    std::string reason;
};

// The roots of one model, in the order the game searches them: its game
// folder, its gameinfo.txt's search paths, then every extra root.
struct ModelContent {
    std::optional<std::filesystem::path> game_folder;
    std::vector<const ContentRoot*> roots;     // present roots only; owned by the library
    std::vector<const ContentRoot*> searched;  // every root in search order, missing ones included
    std::vector<ContentProblem> problems;
};

// One root the run has used, for the listing.
struct RootListing {
    std::string path;
    RootKind kind = RootKind::folder;
    std::size_t files = 0;
    bool missing = false;
    std::string problem;
};

class ContentLibrary {
public:
    // `extra_roots`: the user's extra folders and _dir.vpk files, searched
    // after each model's own, in this order.
    explicit ContentLibrary(std::vector<std::filesystem::path> extra_roots);
    ~ContentLibrary();
    ContentLibrary(const ContentLibrary&) = delete;
    ContentLibrary& operator=(const ContentLibrary&) = delete;

    // The model's roots; each is indexed the first time any model needs it.
    [[nodiscard]] std::shared_ptr<const ModelContent> content_for(const std::filesystem::path& model);

    // The material at `normalised` in `root` (a root from content_for), read
    // and parsed once per run.
    [[nodiscard]] std::shared_ptr<const Material> material(const ContentRoot& root, std::string_view normalised);

    // Every root used so far (missing ones included), in the order first
    // used. With several threads that order depends on their timing: for a
    // stable order use list_roots over the models in their own order.
    [[nodiscard]] std::vector<RootListing> roots_used() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

[[nodiscard]] RootListing listing_of(const ContentRoot& root);

// Every root the models search (missing ones included), each once, in the
// order the models, taken in the order given, search them.
[[nodiscard]] std::vector<RootListing> list_roots(const std::vector<const ModelContent*>& contents);

// The first of `roots` that contains `normalised`, or nullptr.
[[nodiscard]] const ContentRoot* first_holding(const ModelContent& content, std::string_view normalised);

// A user's extra root that cannot be used (missing, or neither a folder nor a
// ".vpk" file): one line for the user, or nothing when it is usable.
[[nodiscard]] std::optional<std::string> extra_root_error(const std::filesystem::path& path);

}  // namespace korvel::content
