#include "content/library.h"

#include "common/path_text.h"
#include "content/paths.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <shared_mutex>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace korvel::content {

namespace fs = std::filesystem;

namespace {

// A value computed once by whichever thread first asks for it; the others
// wait for it.
template <typename T>
struct OnceSlot {
    std::once_flag once;
    T value;
};

// What separates a path's parts in its text.
#ifdef _WIN32
constexpr const char* FOLDER_SEPARATORS = "/\\";
#else
constexpr const char* FOLDER_SEPARATORS = "/";
#endif

fs::path absolute_path(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

// The slot for `key` in `map`, made on first use. Looking up one that exists
// takes only a shared lock: the reading threads ask for the same few slots
// over and over.
template <typename Map>
typename Map::mapped_type shared_slot(std::shared_mutex& mutex, Map& map, std::string_view key) {
    {
        const std::shared_lock lock(mutex);
        const auto it = map.find(key);
        if (it != map.end()) {
            return it->second;
        }
    }
    const std::unique_lock lock(mutex);
    auto& made = map.try_emplace(std::string(key)).first->second;
    if (!made) {
        made = std::make_shared<typename Map::mapped_type::element_type>();
    }
    return made;
}

template <typename T>
using SlotMap = std::unordered_map<std::string, std::shared_ptr<OnceSlot<T>>, PathHash, std::equal_to<>>;

}  // namespace

struct ContentLibrary::State {
    std::vector<fs::path> extra_roots;
    std::mutex mutex;  // guards the maps and `order`, never held while reading the disk
    std::map<std::string, std::shared_ptr<OnceSlot<ContentRoot>>> roots;
    std::vector<std::shared_ptr<OnceSlot<ContentRoot>>> order;
    std::shared_mutex folders_mutex;  // guards by_model_folder alone
    SlotMap<std::shared_ptr<const ModelContent>> by_model_folder;
    std::shared_mutex materials_mutex;  // guards materials alone
    SlotMap<std::shared_ptr<const Material>> materials;  // by root and path
    std::map<std::string, std::shared_ptr<OnceSlot<bool>>> looks_like_game;                // by folder
    std::map<std::string, std::shared_ptr<OnceSlot<std::shared_ptr<const ModelContent>>>> contents;  // by game folder

    // The slot for `key` in `map`, made on first use; `made` tells whether
    // this call made it.
    template <typename Map>
    auto slot(Map& map, const typename Map::key_type& key, bool* made = nullptr) {
        const std::lock_guard lock(mutex);
        auto [it, inserted] = map.try_emplace(key);
        if (inserted) {
            it->second = std::make_shared<typename Map::mapped_type::element_type>();
        }
        if (made != nullptr) {
            *made = inserted;
        }
        return it->second;
    }

    const ContentRoot& root(const fs::path& path) {
        bool made = false;
        auto found = slot(roots, common::path_text(path), &made);
        std::call_once(found->once, [&] { found->value = index_root(path); });
        if (made) {
            // Listed once indexed, so that a listing never reads a root
            // another thread is still filling.
            const std::lock_guard lock(mutex);
            order.push_back(found);
        }
        return found->value;
    }

    // The content of the models in `model`'s folder, by that folder as the
    // caller names it: after the folder's first model, a model costs one
    // lookup under a shared lock, no path arithmetic and no disk access.
    std::shared_ptr<const ModelContent> content_of_folder(const fs::path& model) {
        const std::string text = common::path_text(model);
        const std::size_t cut = text.find_last_of(FOLDER_SEPARATORS);
        // "" is the top folder ("/x.mdl"); "." the current one ("x.mdl").
        const std::string_view folder = cut == std::string::npos ? "." : std::string_view(text).substr(0, cut);
        const auto found = shared_slot(folders_mutex, by_model_folder, folder);
        std::call_once(found->once, [&] {
            const auto game = game_folder_of(absolute_path(model),
                                             [&](const fs::path& candidate) { return looks_like_game_folder(candidate); });
            found->value = content(game);
        });
        return found->value;
    }

    // Many model folders share the folders above them: each is judged once.
    bool looks_like_game_folder(const fs::path& folder) {
        auto found = slot(looks_like_game, common::path_text(folder));
        std::call_once(found->once, [&] { found->value = content::looks_like_game_folder(folder); });
        return found->value;
    }

    std::shared_ptr<const ModelContent> content(const std::optional<fs::path>& game) {
        auto found = slot(contents, game ? common::path_text(*game) : std::string());
        std::call_once(found->once, [&] { found->value = std::make_shared<const ModelContent>(gather(game)); });
        return found->value;
    }

    // The roots in search order, each path once.
    ModelContent gather(const std::optional<fs::path>& game) {
        ModelContent content;
        content.game_folder = game;
        std::vector<fs::path> paths;
        if (game) {
            paths.push_back(*game);
            const GameInfo info = read_gameinfo(*game);
            if (!info.problem.empty()) {
                content.problems.push_back({common::path_text(info.file), info.problem});
            }
            for (const SearchPath& search : info.search_paths) {
                paths.push_back(search.path);
            }
        }
        paths.insert(paths.end(), extra_roots.begin(), extra_roots.end());
        std::vector<std::string> seen;
        for (const fs::path& path : paths) {
            const std::string text = common::path_text(path);
            if (std::find(seen.begin(), seen.end(), text) != seen.end()) {
                continue;
            }
            seen.push_back(text);
            const ContentRoot& found = root(path);
            content.searched.push_back(&found);
            if (!found.problem.empty()) {
                content.problems.push_back({text, found.problem});
            }
            if (!found.missing) {
                content.roots.push_back(&found);
            }
        }
        return content;
    }
};

ContentLibrary::ContentLibrary(std::vector<fs::path> extra_roots) : state_(std::make_unique<State>()) {
    for (const fs::path& path : extra_roots) {
        state_->extra_roots.push_back(absolute_path(path));
    }
}

ContentLibrary::~ContentLibrary() = default;

std::shared_ptr<const ModelContent> ContentLibrary::content_for(const fs::path& model) {
    return state_->content_of_folder(model);
}

std::shared_ptr<const Material> ContentLibrary::material(const ContentRoot& root, std::string_view normalised) {
    // The same path in two roots may be two materials.
    std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(&root));
    key.append(":").append(normalised);
    const auto found = shared_slot(state_->materials_mutex, state_->materials, key);
    std::call_once(found->once, [&] {
        const FileBytes bytes = read(root, normalised);
        Material parsed;
        if (!bytes.problem.empty()) {
            parsed.problem = bytes.problem;
        } else {
            parsed = parse_material(bytes.bytes);
        }
        found->value = std::make_shared<const Material>(std::move(parsed));
    });
    return found->value;
}

std::vector<RootListing> ContentLibrary::roots_used() const {
    std::vector<std::shared_ptr<OnceSlot<ContentRoot>>> order;
    {
        const std::lock_guard lock(state_->mutex);
        order = state_->order;
    }
    std::vector<RootListing> listing;
    for (const auto& slot : order) {
        listing.push_back(listing_of(slot->value));
    }
    return listing;
}

RootListing listing_of(const ContentRoot& root) {
    return {common::path_text(root.path), root.kind, file_count(root), root.missing, root.problem};
}

std::vector<RootListing> list_roots(const std::vector<const ModelContent*>& contents) {
    std::vector<const ContentRoot*> seen;
    std::vector<RootListing> listing;
    const ModelContent* previous = nullptr;
    for (const ModelContent* content : contents) {
        if (content == previous) {
            continue;  // the models of one game folder come together
        }
        previous = content;
        for (const ContentRoot* root : content->searched) {
            if (std::find(seen.begin(), seen.end(), root) == seen.end()) {
                seen.push_back(root);
                listing.push_back(listing_of(*root));
            }
        }
    }
    return listing;
}

const ContentRoot* first_holding(const ModelContent& content, std::string_view normalised) {
    for (const ContentRoot* root : content.roots) {
        if (contains(*root, normalised)) {
            return root;
        }
    }
    return nullptr;
}

std::optional<std::string> extra_root_error(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        return common::path_text(path) + " does not exist";
    }
    if (fs::is_directory(status)) {
        return std::nullopt;
    }
    if (fs::is_regular_file(status) && ends_with_ignoring_case(common::path_text(path.filename()), ".vpk")) {
        return std::nullopt;
    }
    return common::path_text(path) + " is neither a folder nor a .vpk file";
}

}  // namespace korvel::content
