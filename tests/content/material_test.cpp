/*
 * Checks what parse_material takes from the text of a material: the shader name, the textures, the
 * include of a patch and a problem text. The text is passed in directly, so nothing is read from
 * disk and an include is only named, not followed. Damage sets the problem but leaves the other
 * fields filled with what came before it.
 */
#include "content/material.h"

#include <gtest/gtest.h>

namespace korvel::content {
namespace {

TEST(Material, ListsEveryTextureParameterAtAnyDepthInAnyCase) {
    const Material material = parse_material(
        "\"VertexLitGeneric\"\n{\n"
        "  \"$BaseTexture\" \"models/crate\"\n"
        "  \"$detail\" \"models/crate_detail\"\n"
        "  \">=dx90\" { \"$bumpmap\" \"models/crate_normal\" }\n"
        "  \"$basetexturetransform\" \"center .5 .5\"\n"
        "}\n");
    EXPECT_EQ(material.problem, "");
    EXPECT_EQ(material.shader, "vertexlitgeneric");
    // The two are $BaseTexture and the $bumpmap inside the nested block; $detail and
    // $basetexturetransform are not listed. Parameter names keep their written case, while the
    // shader name is lowered.
    ASSERT_EQ(material.textures.size(), 2u);
    EXPECT_EQ(material.textures[0].parameter, "$BaseTexture");
    EXPECT_EQ(material.textures[0].value, "models/crate");
    EXPECT_EQ(material.textures[1].parameter, "$bumpmap");
    EXPECT_EQ(material.textures[1].value, "models/crate_normal");
    EXPECT_EQ(material.include, std::nullopt);
}

TEST(Material, APatchNamesTheMaterialItIncludes) {
    const Material material = parse_material(
        "Patch { Include \"materials/models/base.vmt\" insert { $basetexture models/over } }");
    EXPECT_EQ(material.shader, "patch");
    EXPECT_EQ(material.include, "materials/models/base.vmt");
    ASSERT_EQ(material.textures.size(), 1u);
    EXPECT_EQ(material.textures[0].value, "models/over");
    // Only a patch includes: the key means nothing to other shaders.
    EXPECT_EQ(parse_material("LightmappedGeneric { include x }").include, std::nullopt);
}

TEST(Material, DamageIsAProblemWithItsReason) {
    const Material cut = parse_material("VertexLitGeneric { $basetexture x");
    EXPECT_EQ(cut.problem, "line 1: a block is not closed with }");
    // What was read before the damage is kept.
    EXPECT_EQ(cut.shader, "vertexlitgeneric");
    ASSERT_EQ(cut.textures.size(), 1u);
    EXPECT_EQ(cut.textures[0].value, "x");
    EXPECT_EQ(parse_material("").problem, "no shader block");
    // This parses as a key with a value, not as a block, so it gives no shader.
    EXPECT_EQ(parse_material("just words").problem, "no shader block");
}

}  // namespace
}  // namespace korvel::content
