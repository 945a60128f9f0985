#pragma once
// Two small folders of built models, an old and a new one, with one pair of
// every kind a folder comparison meets.

#include "compare/compare_fixtures.h"
#include "support/model_builder.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace korvel::testing {

// old/ and new/ under a temporary folder:
//   bone_renamed.mdl     "head" renamed "Head"                     changed
//   props/attachment.mdl its one attachment dropped                changed
//   added.mdl            new only                                  added
//   removed.mdl          old only                                  removed
//   short.mdl            new cut inside its header                 unreadable
//   tables_cut.mdl       new cut after its header, tables missing  unreadable
//   Letter.mdl           new named letter.mdl, same bytes          unchanged
//   same.mdl             the same bytes                            unchanged
//   rebuilt.mdl          different bytes, same structure           unchanged
class ModelFolders {
public:
    ModelFolders() {
        const std::string hero = compared_model_bytes(small_character());
        ComparedModel renamed = small_character();
        renamed.blueprint.bones[2].name = "Head";
        ComparedModel without_attachment = small_character();
        without_attachment.attachments.clear();
        ComparedModel other_checksum = small_character();
        other_checksum.blueprint.checksum = 99;

        put("bone_renamed.mdl", hero, compared_model_bytes(renamed));
        put("props/attachment.mdl", hero, compared_model_bytes(without_attachment));
        dir_.file("new/added.mdl", hero);
        dir_.file("old/removed.mdl", hero);
        put("short.mdl", hero, hero.substr(0, 100));
        put("tables_cut.mdl", hero, hero.substr(0, 420));
        dir_.file("old/Letter.mdl", hero);
        dir_.file("new/letter.mdl", hero);
        put("same.mdl", hero, hero);
        put("rebuilt.mdl", hero, compared_model_bytes(other_checksum));
    }

    [[nodiscard]] std::filesystem::path old_folder() const { return dir_.path() / "old"; }
    [[nodiscard]] std::filesystem::path new_folder() const { return dir_.path() / "new"; }
    [[nodiscard]] const std::filesystem::path& root() const { return dir_.path(); }

private:
    void put(const std::string& name, const std::string& old_bytes, const std::string& new_bytes) const {
        dir_.file("old/" + name, old_bytes);
        dir_.file("new/" + name, new_bytes);
    }

    TempDir dir_;
};

}  // namespace korvel::testing
