/*
 * Feeds one tiny model, built in memory, through korvel-cli inspect and compares the surface
 * section of the output, once as JSON and once as readable text. Both tests write the bytes from
 * small_surface_model to a temporary file, run the command on it and cut their section out of the
 * whole output, so other sections can change without breaking them. The two share that model, so a
 * change to its numbers has to be carried into both expected texts.
 */
#include "support/cli_run.h"
#include "support/model_builder.h"
#include "support/platform_facts.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::testing {
namespace {

// A version-49 model with one texture, one skin family, and one bodypart
// whose only model has one mesh and a vertex index that is not a multiple of 48.
std::string small_surface_model() {
    ModelSpec description;
    description.name = "tiny";
    ByteImage image = start_model(description);
    add_textures(image, {{"skin"}});
    add_search_paths(image, {{"models/tiny/"}});
    add_skin_table(image, {1, 1, {0}});
    // The model declares 12 vertices at vertex index 50, and its mesh takes 12 vertices of
    // material 0 from offset 1. 50 / 48 is 1 with 2 left over, hence the expected anomaly; that 1
    // plus the mesh offset 1 gives the global base 2 in both outputs.
    add_bodyparts(image, {{"body", {{"body_ref", 12, 50, {{0, 12, 1}}, {}, {}}}, {}, {}, {}}});
    return image.finish();
}

TEST(InspectSurface, JsonCarriesSurfaceMetadataWithRecordFieldNames) {
    const TempDir dir;
    const auto path = dir.file("tiny.mdl", small_surface_model());
    const std::string json = run_cli({"inspect", "--json", path.string()}).out;
    // The two leading spaces are part of the match and tie it to a key at the first level of the
    // report.
    const auto at = json.find("  \"surface_metadata\": {");
    ASSERT_NE(at, std::string::npos) << json;
    const std::string expected = R"(  "surface_metadata": {
    "path": ")" + korvel::testing::json_path_text(path) + R"(",
    "status": "ok",
    "message": "Surface metadata parsed",
    "model_name": "tiny",
    "version": 49,
    "bodyparts": [
      {
        "bodypart_index": 0,
        "raw_name": "626f6479",
        "name": "body",
        "num_models": 1,
        "models": [
          {
            "bodypart_index": 0,
            "model_index": 0,
            "raw_name": "626f64795f726566",
            "name": "body_ref",
            "num_meshes": 1,
            "num_vertices_declared": 12,
            "vertex_index": 50,
            "meshes": [
              {
                "bodypart_index": 0,
                "model_index": 0,
                "mesh_index": 0,
                "material_raw_index": 0,
                "num_vertices": 12,
                "vertex_offset": 1,
                "global_vertex_base": 2,
                "default_skin_material_name": "skin",
                "anomalies": []
              }
            ],
            "anomalies": [
              "vertexindex_not_multiple_of_48"
            ]
          }
        ],
        "anomalies": []
      }
    ],
    "textures": [
      {
        "index": 0,
        "raw_name": "736b696e",
        "name": "skin",
        "anomalies": []
      }
    ],
    "texture_search_paths": [
      "models/tiny/"
    ],
    "num_skin_ref": 1,
    "num_skin_families": 1,
    "skin_table": [
      0
    ],
    "anomalies": [],
    "ok": true
  })";
    // Other readers' keys may follow this one.
    EXPECT_EQ(json.substr(at, expected.size()), expected);
}

TEST(InspectSurface, TextShowsBodygroupsMaterialsAndSkins) {
    const TempDir dir;
    const auto path = dir.file("tiny.mdl", small_surface_model());
    const std::string text = run_cli({"inspect", path.string()}).out;
    const auto at = text.find("\nSurface metadata:");
    ASSERT_NE(at, std::string::npos) << text;
    // The search for the closing blank line starts at at + 1, past the newline that opens the
    // section; the + 1 on the length keeps the last line's own newline.
    EXPECT_EQ(text.substr(at, text.find("\n\n", at + 1) - at + 1), R"(
Surface metadata: ok (Surface metadata parsed)
  Bodygroups: 1
    0  body  (1 model)
      0  body_ref  12 vertices, 1 mesh  [vertexindex_not_multiple_of_48]
        mesh 0  material 0 = skin  12 vertices from 2
  Materials: 1
    0  skin
  Search paths: 1
    models/tiny/
  Skins: 1 family of 1 entry
    0  0
       meshes draw with: skin
)");
}

}  // namespace
}  // namespace korvel::testing
