#include "mdl/surface_metadata.h"

#include "mdl/discovery.h"
#include "support/model_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

namespace korvel::mdl {
namespace {

using korvel::testing::BodypartModelSpec;
using korvel::testing::BodypartSpec;
using korvel::testing::ByteImage;
using korvel::testing::MeshSpec;
using korvel::testing::ModelSpec;
using korvel::testing::overwrite_i32;
using korvel::testing::SearchPathSpec;
using korvel::testing::SkinTableSpec;
using korvel::testing::TextureSpec;
namespace hdr = korvel::testing::hdr;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Surface {
    std::int32_t version = 49;
    std::vector<TextureSpec> textures;
    std::vector<SearchPathSpec> paths;
    SkinTableSpec skins;
    std::vector<BodypartSpec> bodyparts;
};

// Where the tables landed, for tests that damage them afterwards.
struct Placed {
    std::int64_t textures = 0;
    std::int64_t paths = 0;
    std::int64_t skins = 0;
    std::int64_t bodyparts = 0;
};

ByteImage surface_image(const Surface& surface, Placed* placed = nullptr) {
    ModelSpec description;
    description.version = surface.version;
    description.name = "surface_test";
    ByteImage image = korvel::testing::start_model(description);
    Placed at;
    at.textures = korvel::testing::add_textures(image, surface.textures);
    at.paths = korvel::testing::add_search_paths(image, surface.paths);
    at.skins = korvel::testing::add_skin_table(image, surface.skins);
    at.bodyparts = korvel::testing::add_bodyparts(image, surface.bodyparts);
    if (placed) {
        *placed = at;
    }
    return image;
}

std::string surface_bytes(const Surface& surface, Placed* placed = nullptr) {
    return surface_image(surface, placed).finish();
}

SurfaceMetadataResult extract(std::string bytes) {
    return extract_surface_metadata(model_from_bytes("surface.mdl", std::move(bytes)));
}

// Three textures, a 3 x 2 skin table and two bodyparts: the shape of a
// small character with a hat that has a second skin.
Surface character() {
    Surface s;
    s.textures = {{"skin_red"}, {"skin_blue"}, {"eyes"}};
    s.paths = {{"models/player/"}, {""}, {"materials\\extra"}};
    s.skins = {3, 2, {0, 1, 2, 2, 1, 0}};
    BodypartModelSpec body{"body_lod0", 300, 96, {{0, 100, 0}, {2, 200, 100}}, {}, {}};
    BodypartModelSpec blank{"", 0, 0, {}, {}, {}};
    BodypartModelSpec hat{"hat_a", 10, 480, {{1, 10, 5}}, {}, {}};
    s.bodyparts = {{"body", {body, blank}, {}, {}, {}}, {"hat", {hat}, {}, {}, {}}};
    return s;
}

TEST(SurfaceMetadata, ReadsBodypartsTexturesPathsAndSkins) {
    const auto result = extract(surface_bytes(character()));
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.message, "Surface metadata parsed");
    EXPECT_EQ(result.model_name, "surface_test");
    EXPECT_EQ(result.version, 49);
    EXPECT_THAT(result.anomalies, IsEmpty());

    ASSERT_EQ(result.textures.size(), 3u);
    EXPECT_EQ(result.textures[2].index, 2);
    EXPECT_EQ(result.textures[2].raw_name, "eyes");
    EXPECT_EQ(result.textures[2].name, "eyes");
    EXPECT_THAT(result.texture_search_paths, ElementsAre("models/player/", "materials\\extra"));
    EXPECT_EQ(result.num_skin_ref, 3);
    EXPECT_EQ(result.num_skin_families, 2);
    EXPECT_THAT(result.skin_table, ElementsAre(0, 1, 2, 2, 1, 0));

    ASSERT_EQ(result.bodyparts.size(), 2u);
    const BodypartRecord& body = result.bodyparts[0];
    EXPECT_EQ(body.name, "body");
    EXPECT_EQ(body.num_models, 2);
    EXPECT_THAT(body.anomalies, IsEmpty());
    ASSERT_EQ(body.models.size(), 2u);
    const ModelRecord& lod = body.models[0];
    EXPECT_EQ(lod.name, "body_lod0");
    EXPECT_EQ(lod.num_meshes, 2);
    EXPECT_EQ(lod.num_vertices_declared, 300);
    EXPECT_EQ(lod.vertex_index, 96);
    EXPECT_THAT(lod.anomalies, IsEmpty());
    ASSERT_EQ(lod.meshes.size(), 2u);
    const MeshRecord& second = lod.meshes[1];
    EXPECT_EQ(second.bodypart_index, 0);
    EXPECT_EQ(second.model_index, 0);
    EXPECT_EQ(second.mesh_index, 1);
    EXPECT_EQ(second.material_raw_index, 2);
    EXPECT_EQ(second.num_vertices, 200);
    EXPECT_EQ(second.vertex_offset, 100);
    EXPECT_EQ(second.global_vertex_base, 102);
    EXPECT_EQ(second.default_skin_material_name, "eyes");
    EXPECT_EQ(lod.meshes[0].default_skin_material_name, "skin_red");

    const ModelRecord& blank = body.models[1];
    EXPECT_EQ(blank.model_index, 1);
    EXPECT_EQ(blank.raw_name, "");
    EXPECT_EQ(blank.name, std::nullopt);
    EXPECT_THAT(blank.meshes, IsEmpty());

    const MeshRecord& hat_mesh = result.bodyparts[1].models.at(0).meshes.at(0);
    EXPECT_EQ(hat_mesh.bodypart_index, 1);
    EXPECT_EQ(hat_mesh.global_vertex_base, 15);
    EXPECT_EQ(hat_mesh.default_skin_material_name, "skin_blue");
}

TEST(SurfaceMetadata, ResolvesMaterialsThroughAnySkinFamily) {
    const auto result = extract(surface_bytes(character()));
    ASSERT_TRUE(result.ok());
    struct Case {
        std::int64_t material;
        std::int64_t family;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {0, 0, "skin_red"},    {0, 1, "eyes"},       {2, 1, "skin_red"},
        {1, 1, "skin_blue"},   {3, 0, std::nullopt},  // material beyond numskinref
        {-1, 0, std::nullopt}, {0, 2, std::nullopt}, {0, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolve_material_name(result, c.material, c.family), c.expected)
            << "material " << c.material << " family " << c.family;
    }
}

TEST(SurfaceMetadata, StopsAtHeaderAndVersionGates) {
    Surface v48 = character();
    v48.version = 48;
    const auto refused = extract(surface_bytes(v48));
    EXPECT_EQ(refused.status, STATUS_UNSUPPORTED_VERSION);
    EXPECT_EQ(refused.message, "Surface metadata extraction is only supported for MDL v49; this file is v48");
    EXPECT_EQ(refused.model_name, "surface_test");
    EXPECT_EQ(refused.version, 48);
    EXPECT_THAT(refused.textures, IsEmpty());

    const auto foreign = extract(std::string(100, 'x'));
    EXPECT_EQ(foreign.status, STATUS_NOT_MDL);
    EXPECT_EQ(foreign.model_name, std::nullopt);
    EXPECT_EQ(foreign.version, std::nullopt);

    std::string short_file = surface_bytes(character()).substr(0, 239);
    const auto truncated = extract(short_file);
    EXPECT_EQ(truncated.status, STATUS_TRUNCATED);
    EXPECT_EQ(truncated.message,
              "File is only 239 bytes; need at least 240 to read the surface-metadata header fields");
    EXPECT_EQ(truncated.version, 49);
}

TEST(SurfaceMetadata, InsaneCountFailsWholeResultNamingFirstField) {
    struct Case {
        std::vector<std::pair<std::int64_t, std::int32_t>> damage;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{{hdr::NUMSKINFAMILIES, -1}}, "numskinfamilies=-1 is outside the sane range [0, 100000]"},
        {{{hdr::NUMSKINFAMILIES, -1}, {hdr::NUMTEXTURES, 100001}},
         "numtextures=100001 is outside the sane range [0, 100000]"},
        {{{hdr::NUMCDTEXTURES, INT_MIN}}, "numcdtextures=-2147483648 is outside the sane range [0, 100000]"},
        {{{hdr::NUMSKINREF, 100001}}, "numskinref=100001 is outside the sane range [0, 100000]"},
        {{{hdr::NUMBODYPARTS, -5}}, "numbodyparts=-5 is outside the sane range [0, 100000]"},
    };
    for (const Case& c : cases) {
        std::string bytes = surface_bytes(character());
        for (const auto& [field, value] : c.damage) {
            overwrite_i32(bytes, field, value);
        }
        const auto result = extract(bytes);
        EXPECT_EQ(result.status, STATUS_TABLE_OUT_OF_BOUNDS);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.version, 49);
        EXPECT_THAT(result.textures, IsEmpty());
        EXPECT_THAT(result.skin_table, IsEmpty());
        EXPECT_EQ(result.num_skin_ref, 0);
    }
}

TEST(SurfaceMetadata, TextureArrayOutsideFileFailsWithNothingCarried) {
    std::string bytes = surface_bytes(character());
    const auto size = static_cast<std::int32_t>(bytes.size());
    overwrite_i32(bytes, hdr::TEXTUREINDEX, size - 100);
    const auto result = extract(bytes);
    EXPECT_EQ(result.status, STATUS_TABLE_OUT_OF_BOUNDS);
    EXPECT_EQ(result.message, "texture array [" + std::to_string(size - 100) + ", " + std::to_string(size + 92) +
                                  ") does not fit within file of size " + std::to_string(size));
    EXPECT_THAT(result.texture_search_paths, IsEmpty());
    EXPECT_THAT(result.bodyparts, IsEmpty());

    overwrite_i32(bytes, hdr::TEXTUREINDEX, -64);
    EXPECT_EQ(extract(bytes).message,
              "texture array [-64, 128) does not fit within file of size " + std::to_string(size));
}

TEST(SurfaceMetadata, BodypartArrayOutsideFileStillCarriesTexturesAndSkins) {
    std::string bytes = surface_bytes(character());
    const auto size = static_cast<std::int32_t>(bytes.size());
    overwrite_i32(bytes, hdr::BODYPARTINDEX, size - 16);  // two bodyparts need 32 bytes
    const auto result = extract(bytes);
    EXPECT_EQ(result.status, STATUS_TABLE_OUT_OF_BOUNDS);
    EXPECT_EQ(result.message, "bodypart array [" + std::to_string(size - 16) + ", " + std::to_string(size + 16) +
                                  ") does not fit within file of size " + std::to_string(size));
    EXPECT_EQ(result.textures.size(), 3u);
    EXPECT_THAT(result.texture_search_paths, ElementsAre("models/player/", "materials\\extra"));
    EXPECT_EQ(result.num_skin_ref, 3);
    EXPECT_THAT(result.skin_table, ElementsAre(0, 1, 2, 2, 1, 0));
    EXPECT_THAT(result.bodyparts, IsEmpty());
}

// One bodypart with one model whose meshes use the given materials.
Surface meshes_with_materials(std::vector<std::int32_t> materials, SkinTableSpec skins) {
    Surface s;
    s.textures = {{"first"}, {""}, {"third"}};
    s.skins = std::move(skins);
    BodypartModelSpec model{"m", 0, 0, {}, {}, {}};
    for (const std::int32_t material : materials) {
        model.meshes.push_back({material, 0, 0});
    }
    s.bodyparts = {{"bp", {model}, {}, {}, {}}};
    return s;
}

std::vector<MeshRecord> only_meshes(const SurfaceMetadataResult& result) {
    return result.bodyparts.at(0).models.at(0).meshes;
}

TEST(SurfaceMetadata, UnresolvedMaterialsAreFlaggedOnlyForNonNegativeIndices) {
    // Entries: -1, beyond the textures, a texture with no name, then texture 2.
    const auto result = extract(surface_bytes(meshes_with_materials({0, 1, 2, 3, 4, -7}, {4, 1, {-1, 3, 1, 2}})));
    ASSERT_TRUE(result.ok()) << result.message;
    const auto meshes = only_meshes(result);
    ASSERT_EQ(meshes.size(), 6u);
    const std::vector<std::string> flagged{"material_index_out_of_range"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(meshes[k].default_skin_material_name, std::nullopt) << k;
        EXPECT_EQ(anomaly_texts(meshes[k].anomalies), flagged) << k;
    }
    EXPECT_EQ(meshes[3].default_skin_material_name, "third");
    EXPECT_THAT(meshes[3].anomalies, IsEmpty());
    EXPECT_EQ(anomaly_texts(meshes[4].anomalies), flagged);  // material 4 is past numskinref
    EXPECT_EQ(meshes[5].default_skin_material_name, std::nullopt);
    EXPECT_THAT(meshes[5].anomalies, IsEmpty());  // negative material: no anomaly
}

TEST(SurfaceMetadata, SkinTableWithoutFamiliesOrOutsideFileLeavesEveryMaterialUnresolved) {
    const auto no_families = extract(surface_bytes(meshes_with_materials({0, 2}, {3, 0, {}})));
    ASSERT_TRUE(no_families.ok());
    EXPECT_THAT(no_families.skin_table, IsEmpty());
    EXPECT_THAT(no_families.anomalies, IsEmpty());
    EXPECT_EQ(no_families.num_skin_ref, 3);
    EXPECT_EQ(no_families.num_skin_families, 0);
    for (const auto& mesh : only_meshes(no_families)) {
        EXPECT_THAT(anomaly_texts(mesh.anomalies), ElementsAre("material_index_out_of_range"));
    }

    struct Case {
        std::int32_t ref;
        std::int32_t families;
        std::int32_t skinindex;
    };
    // The last case's entry count, 10^10, overflows 32 bits.
    for (const Case& c : std::vector<Case>{{3, 1, -2}, {3, 1, INT_MAX}, {100000, 100000, 400}}) {
        std::string bytes = surface_bytes(meshes_with_materials({0}, {3, 1, {0, 0, 0}}));
        overwrite_i32(bytes, hdr::NUMSKINREF, c.ref);
        overwrite_i32(bytes, hdr::NUMSKINFAMILIES, c.families);
        overwrite_i32(bytes, hdr::SKININDEX, c.skinindex);
        const auto result = extract(bytes);
        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_THAT(anomaly_texts(result.anomalies), ElementsAre("skin_table_out_of_bounds"));
        EXPECT_THAT(result.skin_table, IsEmpty());
        EXPECT_EQ(result.num_skin_ref, c.ref);
        EXPECT_EQ(result.num_skin_families, c.families);
        EXPECT_THAT(anomaly_texts(only_meshes(result).at(0).anomalies), ElementsAre("material_index_out_of_range"));
    }
}

TEST(SurfaceMetadata, VertexBaseRoundsTowardsNegativeInfinity) {
    struct Case {
        std::int32_t vertex_index;
        std::int64_t base;
        bool flagged;
    };
    for (const Case& c : std::vector<Case>{{96, 2, false},
                                           {100, 2, true},
                                           {-50, -2, true},
                                           {-96, -2, false},
                                           {0, 0, false},
                                           {INT_MAX, 44739242, true}}) {
        Surface s;
        s.bodyparts = {{"bp", {{"m", 0, c.vertex_index, {{-1, 0, 7}}, {}, {}}}, {}, {}, {}}};
        const auto result = extract(surface_bytes(s));
        const ModelRecord& model = result.bodyparts.at(0).models.at(0);
        EXPECT_EQ(model.vertex_index, c.vertex_index);
        EXPECT_EQ(model.meshes.at(0).global_vertex_base, c.base + 7) << c.vertex_index;
        if (c.flagged) {
            EXPECT_THAT(anomaly_texts(model.anomalies), ElementsAre("vertexindex_not_multiple_of_48"))
                << c.vertex_index;
        } else {
            EXPECT_THAT(model.anomalies, IsEmpty()) << c.vertex_index;
        }
    }
}

TEST(SurfaceMetadata, ModelsThatDoNotFitAreSkippedWithAnomalyOnBodypart) {
    Surface s;
    s.bodyparts = {{"bp", {{"a", 0, 0, {}, {}, {}}, {"b", 0, 0, {}, {}, {}}}, {}, {}, {}}};
    Placed placed;
    std::string bytes = surface_bytes(s, &placed);
    // Model 0 ends exactly at the end of the file (88 bytes read); model 1 starts 148 bytes later.
    const auto size = static_cast<std::int64_t>(bytes.size());
    overwrite_i32(bytes, placed.bodyparts + 12, static_cast<std::int32_t>(size - 88 - placed.bodyparts));
    auto result = extract(bytes);
    ASSERT_TRUE(result.ok()) << result.message;
    const BodypartRecord& bodypart = result.bodyparts.at(0);
    EXPECT_EQ(bodypart.num_models, 2);
    ASSERT_EQ(bodypart.models.size(), 1u);
    EXPECT_EQ(bodypart.models[0].model_index, 0);
    EXPECT_THAT(anomaly_texts(bodypart.anomalies), ElementsAre("model_out_of_bounds:1"));

    overwrite_i32(bytes, placed.bodyparts + 12, static_cast<std::int32_t>(-placed.bodyparts - 148));
    result = extract(bytes);
    EXPECT_EQ(result.bodyparts.at(0).models.at(0).model_index, 1);
    EXPECT_THAT(anomaly_texts(result.bodyparts.at(0).anomalies), ElementsAre("model_out_of_bounds:0"));
}

TEST(SurfaceMetadata, InvalidNestedCountsSkipTheirChildren) {
    Surface s;
    BodypartModelSpec bad_meshes{"m", 0, 100, {{0, 0, 0}}, -1, {}};
    BodypartModelSpec far_meshes{"far", 0, 0, {{0, 0, 0}, {0, 0, 0}}, {}, 1 << 30};
    s.bodyparts = {
        {"many", {{"x", 0, 0, {}, {}, {}}}, {}, 100001, {}},
        {"meshes", {bad_meshes, far_meshes}, {}, {}, {}},
    };
    const auto result = extract(surface_bytes(s));
    ASSERT_TRUE(result.ok()) << result.message;
    const BodypartRecord& many = result.bodyparts.at(0);
    EXPECT_EQ(many.num_models, 100001);
    EXPECT_THAT(many.models, IsEmpty());
    EXPECT_THAT(anomaly_texts(many.anomalies), ElementsAre("model_out_of_bounds:invalid_nummodels"));

    const ModelRecord& bad = result.bodyparts.at(1).models.at(0);
    EXPECT_EQ(bad.num_meshes, -1);
    EXPECT_THAT(bad.meshes, IsEmpty());
    // The vertex-index test is never reached for a model without meshes.
    EXPECT_THAT(anomaly_texts(bad.anomalies), ElementsAre("mesh_out_of_bounds:invalid_nummeshes"));

    const ModelRecord& far = result.bodyparts.at(1).models.at(1);
    EXPECT_EQ(far.num_meshes, 2);
    EXPECT_THAT(far.meshes, IsEmpty());
    EXPECT_THAT(anomaly_texts(far.anomalies), ElementsAre("mesh_out_of_bounds:0", "mesh_out_of_bounds:1"));
}

TEST(SurfaceMetadata, NamesKeepRawBytesAndReportBadReads) {
    Surface s;
    s.textures = {{"ok"}, {"", -1000}, {"tail"}};
    const std::string full_name(64, 'N');
    s.bodyparts = {{"\xE2\x82"
                    "A",
                    {{full_name, 0, 0, {}, {}, {}}},
                    {},
                    {},
                    {}},
                   {"", {}, 1 << 30, {}, {}}};
    Placed placed;
    ByteImage image = surface_image(s, &placed);
    image.name_ref_unterminated(placed.textures + 128, placed.textures + 128, "runs_to_end");
    const auto result = extract(image.finish());
    ASSERT_TRUE(result.ok()) << result.message;

    EXPECT_THAT(result.textures[0].anomalies, IsEmpty());
    EXPECT_EQ(result.textures[1].name, std::nullopt);
    EXPECT_THAT(anomaly_texts(result.textures[1].anomalies), ElementsAre("invalid_name_offset"));
    EXPECT_EQ(result.textures[2].raw_name, "runs_to_end");
    EXPECT_EQ(result.textures[2].name, "runs_to_end");
    EXPECT_THAT(anomaly_texts(result.textures[2].anomalies), ElementsAre("unterminated_name"));

    const BodypartRecord& odd = result.bodyparts.at(0);
    EXPECT_EQ(odd.raw_name,
              "\xE2\x82"
              "A");
    EXPECT_EQ(odd.name,
              "\uFFFD"
              "A");
    EXPECT_EQ(odd.models.at(0).raw_name, full_name);
    EXPECT_EQ(odd.models.at(0).name, full_name);
    EXPECT_THAT(odd.models.at(0).anomalies, IsEmpty());
    EXPECT_EQ(result.bodyparts.at(1).name, std::nullopt);
    EXPECT_THAT(anomaly_texts(result.bodyparts.at(1).anomalies), ElementsAre("invalid_name_offset"));
}

TEST(SurfaceMetadata, SearchPathsDropEmptyAndUnreachableTextsSilently) {
    Surface s;
    s.paths = {{"first/"}, {""}, {"", 1 << 30}, {"", -4}, {"tail_slot"}};
    Placed placed;
    ByteImage image = surface_image(s, &placed);
    image.name_ref_unterminated(placed.paths + 16, 0, "last/unterminated");
    const auto result = extract(image.finish());
    ASSERT_TRUE(result.ok());
    EXPECT_THAT(result.texture_search_paths, ElementsAre("first/", "last/unterminated"));
    EXPECT_THAT(result.anomalies, IsEmpty());

    std::string bytes = surface_bytes(s);
    overwrite_i32(bytes, hdr::CDTEXTUREINDEX, static_cast<std::int32_t>(bytes.size()) - 8);
    const auto damaged = extract(bytes);
    ASSERT_TRUE(damaged.ok());
    EXPECT_THAT(anomaly_texts(damaged.anomalies), ElementsAre("cdtexture_array_out_of_bounds"));
    EXPECT_THAT(damaged.texture_search_paths, IsEmpty());
}

// Bodyparts each declaring 100,000 models that all lie outside the file:
// two of them reach the nested-entry limit exactly, one more model passes it.
TEST(SurfaceMetadata, NestedEntriesBeyondLimitEndExtractionInsteadOfExhaustingMemory) {
    const BodypartSpec far{"far", {}, {}, 100000, 1 << 30};
    Surface within;
    within.bodyparts.assign(2, far);
    const auto kept = extract(surface_bytes(within));
    ASSERT_TRUE(kept.ok()) << kept.message;
    EXPECT_EQ(kept.bodyparts.at(1).anomalies.size(), 100000u);
    EXPECT_EQ(anomaly_text(kept.bodyparts.at(1).anomalies.back()), "model_out_of_bounds:99999");

    Surface beyond = within;
    beyond.textures = {{"t"}};
    beyond.bodyparts.push_back({"one_more", {}, {}, 1, 1 << 30});
    const auto stopped = extract(surface_bytes(beyond));
    EXPECT_EQ(stopped.status, STATUS_TRUNCATED);
    EXPECT_EQ(stopped.message,
              "Unable to unpack surface metadata: the bodyparts declare more than 200000 nested models and meshes");
    EXPECT_EQ(stopped.version, 49);
    EXPECT_THAT(stopped.textures, IsEmpty());
    EXPECT_THAT(stopped.bodyparts, IsEmpty());
}

TEST(SurfaceMetadata, PathFormReadsFileOnce) {
    const korvel::testing::TempDir dir;
    const auto path = dir.file("c.mdl", surface_bytes(character()));
    const auto result = extract_surface_metadata(path);
    EXPECT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.path, path);
    EXPECT_EQ(result.bodyparts.size(), 2u);

    const auto missing = extract_surface_metadata(dir.path() / "missing.mdl");
    EXPECT_EQ(missing.status, STATUS_UNREADABLE);
    EXPECT_EQ(missing.message, "Path does not exist or is not a regular file");
    EXPECT_EQ(missing.version, std::nullopt);
}

}  // namespace
}  // namespace korvel::mdl

namespace korvel::mdl {
namespace {

// Collects anomalies from every level of a result.
std::vector<std::string> all_anomalies(const SurfaceMetadataResult& result) {
    std::vector<std::string> found = anomaly_texts(result.anomalies);
    const auto add = [&found](const std::vector<Anomaly>& more) {
        const std::vector<std::string> texts = anomaly_texts(more);
        found.insert(found.end(), texts.begin(), texts.end());
    };
    for (const auto& texture : result.textures) {
        add(texture.anomalies);
    }
    for (const auto& bodypart : result.bodyparts) {
        add(bodypart.anomalies);
        for (const auto& model : bodypart.models) {
            add(model.anomalies);
            for (const auto& mesh : model.meshes) {
                add(mesh.anomalies);
            }
        }
    }
    return found;
}

TEST(SurfaceMetadataCorpus, ScoutCharacterHasBodygroupsTexturesAndSkinFamilies) {
    const auto corpus = korvel::testing::corpus_dir();
    if (!corpus) {
        GTEST_SKIP() << "corpus not present";
    }
    const auto result = extract_surface_metadata(*corpus / "models/tf/models/player/scout.mdl");
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.version, 49);
    EXPECT_THAT(all_anomalies(result), IsEmpty());

    ASSERT_EQ(result.textures.size(), 17u);
    EXPECT_EQ(result.textures[0].name, "models/player/scout/scout_head_red");
    EXPECT_EQ(result.textures[3].name, "models/player/scout/scout_red");
    EXPECT_EQ(result.textures[16].name, "scout_blue_invun_zombie");
    // The second search path is empty and so is dropped.
    EXPECT_THAT(result.texture_search_paths, ElementsAre("models\\player\\scout\\"));
    EXPECT_EQ(result.num_skin_ref, 17);
    EXPECT_EQ(result.num_skin_families, 8);
    ASSERT_EQ(result.skin_table.size(), 136u);
    EXPECT_EQ(std::vector<std::int16_t>(result.skin_table.begin() + 17, result.skin_table.begin() + 21),
              (std::vector<std::int16_t>{5, 1, 2, 4}));

    std::vector<std::string> bodyparts;
    std::vector<std::size_t> model_counts;
    for (const auto& bodypart : result.bodyparts) {
        bodyparts.push_back(bodypart.name.value_or("?"));
        model_counts.push_back(bodypart.models.size());
    }
    EXPECT_THAT(bodyparts, ElementsAre("scout", "hat", "headphones", "shoes_socks", "dogtags"));
    EXPECT_THAT(model_counts, ElementsAre(1u, 2u, 2u, 2u, 2u));

    const ModelRecord& body = result.bodyparts[0].models[0];
    EXPECT_EQ(body.name, "../parts/dmx/scout_morphs_low.dmx");
    EXPECT_EQ(body.num_vertices_declared, 6358);
    ASSERT_EQ(body.meshes.size(), 4u);
    EXPECT_EQ(body.meshes[3].global_vertex_base, 1879);
    EXPECT_EQ(body.meshes[3].default_skin_material_name, "models/player/scout/scout_red");
    EXPECT_EQ(resolve_material_name(result, body.meshes[0].material_raw_index, 1), "scout_head_blue");

    const BodypartRecord& hat = result.bodyparts[1];
    EXPECT_EQ(hat.models[1].name, std::nullopt);
    EXPECT_EQ(hat.models[0].meshes.at(0).global_vertex_base, 6358);
}

TEST(SurfaceMetadataCorpus, EveryOtherModelIsRefusedByVersion) {
    const auto corpus = korvel::testing::corpus_dir();
    if (!corpus) {
        GTEST_SKIP() << "corpus not present";
    }
    int refused = 0;
    for (const auto& path : find_mdl_files(*corpus / "models")) {
        const auto result = extract_surface_metadata(path);
        if (result.version == 49) {
            EXPECT_TRUE(result.ok()) << path;
            continue;
        }
        EXPECT_EQ(result.status, STATUS_UNSUPPORTED_VERSION) << path;
        EXPECT_EQ(result.message, "Surface metadata extraction is only supported for MDL v49; this file is v" +
                                      std::to_string(result.version.value_or(0)))
            << path;
        ++refused;
    }
    EXPECT_GT(refused, 500);
}

}  // namespace
}  // namespace korvel::mdl
