// Writes the fuzz targets' starting inputs: small models built by the test
// builder, whole and in the damaged shapes, so that a short run executes
// thousands of inputs a second from meaningful structure. "models" holds one
// model per file; "pairs" holds two, behind the four-byte split that the
// comparison target reads; "vpks" holds VPK directory files of both
// versions and "materials" small material texts.
#include "support/damaged_models.h"
#include "support/model_builder.h"
#include "support/vpk_builder.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvel::testing;

// Bones with a parent chain, flex controls and the relationship and surface
// tables, each small.
std::string full_model(std::int32_t version) {
    ModelSpec blueprint;
    blueprint.version = version;
    blueprint.bones.resize(4);
    for (std::int32_t i = 0; i < 4; ++i) {
        blueprint.bones[static_cast<std::size_t>(i)].name = "bone" + std::to_string(i);
        blueprint.bones[static_cast<std::size_t>(i)].parent = i - 1;
    }
    blueprint.flexdesc = {"blink"};
    blueprint.flexcontrollers.resize(1);
    blueprint.flexcontrollers[0].name = "blink";
    blueprint.flexcontrollerui.resize(1);
    blueprint.flexcontrollerui[0].name = "blink";
    blueprint.flexcontrollerui[0].controller0 = 0;
    ByteImage image = start_model(blueprint);
    TableOffsets offsets;
    add_bones(image, blueprint.bones);
    add_flexes(image, blueprint, offsets);
    add_attachments(image, {AttachmentSpec{"eyes", 0, 1}});
    add_hitbox_sets(image, {HitboxSetSpec{"default", {HitboxSpec{"head", 3}, HitboxSpec{"", 2}}}});
    add_ik_chains(image, {IKChainSpec{"leg", {1, 2, 3}}});
    add_textures(image, {TextureSpec{"skin"}});
    add_skin_table(image, SkinTableSpec{1, 1, {0}});
    BodypartModelSpec mesh_model;
    mesh_model.name = "mesh";
    mesh_model.num_vertices = 3;
    mesh_model.meshes = {MeshSpec{0, 3, 0}};
    BodypartSpec body;
    body.name = "body";
    body.models = {mesh_model};
    add_bodyparts(image, {body});
    return image.finish();
}

std::vector<std::string> seed_models() {
    return {full_model(49),
            full_model(48),
            full_model(44),
            shared_hitbox_table_model(16, 20),
            shared_ik_link_table_model(16, 20),
            bone_chain_model(64),
            bone_chain_model(64, true)};
}

// The comparison target's input: the old model's length, then both models.
std::string pair_input(const std::string& old_model, const std::string& new_model) {
    const auto split = static_cast<std::uint32_t>(old_model.size());
    std::string bytes(reinterpret_cast<const char*>(&split), sizeof split);
    return bytes + old_model + new_model;
}

// Directory files with data in every place a VPK keeps it.
std::vector<std::string> seed_vpks() {
    std::vector<std::string> vpks;
    for (const std::uint32_t version : {1u, 2u}) {
        VpkLayout layout;
        layout.version = version;
        layout.files = {{"materials/models/crate.vmt", "VertexLitGeneric { $basetexture models/crate }", 0, VPK_IN_DIRECTORY},
                      {"materials/models/crate.vtf", "VTF", 0, 0},
                      {"materials/models/pre.vmt", "patch { include materials/models/crate.vmt }", 12, VPK_IN_DIRECTORY},
                      {"readme", "no folder and no extension", 0, VPK_IN_DIRECTORY}};
        vpks.push_back(build_vpk(layout).directory);
    }
    return vpks;
}

std::vector<std::string> seed_materials() {
    return {"\"VertexLitGeneric\"\n{\n  \"$basetexture\" \"models/crate\" // note\n  $bumpmap models/crate_n [$WIN32]\n"
            "  \">=dx90\" { \"$envmap\" env_cubemap }\n}\n",
            "patch { include \"materials/models/base.vmt\" insert { $basetexture \"_rt_camera\" } }",
            "GameInfo { FileSystem { SearchPaths { game+mod |gameinfo_path|. game |all_source_engine_paths|hl2/x.vpk } } }"};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: seed_models <folder>\n";
        return 2;
    }
    const fs::path folder = argv[1];
    const std::vector<std::string> models = seed_models();
    for (std::size_t i = 0; i < models.size(); ++i) {
        write_file(folder / "models" / ("seed" + std::to_string(i) + ".mdl"), models[i]);
        const std::string& other = models[(i + 1) % models.size()];
        write_file(folder / "pairs" / ("seed" + std::to_string(i) + ".pair"), pair_input(models[i], other));
        write_file(folder / "pairs" / ("self" + std::to_string(i) + ".pair"), pair_input(models[i], models[i]));
    }
    const std::vector<std::string> vpks = seed_vpks();
    for (std::size_t i = 0; i < vpks.size(); ++i) {
        write_file(folder / "vpks" / ("seed" + std::to_string(i) + "_dir.vpk"), vpks[i]);
    }
    const std::vector<std::string> materials = seed_materials();
    for (std::size_t i = 0; i < materials.size(); ++i) {
        write_file(folder / "materials" / ("seed" + std::to_string(i) + ".vmt"), materials[i]);
    }
    return 0;
}
