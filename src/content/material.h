#pragma once
// What the check needs from a material (VMT): its shader, the textures it
// names and, for a "patch" material, the material it includes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::content {

struct TextureParameter {
    std::string parameter;  // "$basetexture" or "$bumpmap", as written
    std::string value;      // as written (UTF-8)
};

struct Material {
    std::string shader;                        // lower-cased ("vertexlitgeneric", "patch")
    std::vector<TextureParameter> textures;    // every $basetexture/$bumpmap at any depth, in file order
    std::optional<std::string> include;        // a patch material's "include", as written
    std::string problem;                       // why the material could not be read or is damaged;
                                               // what was read before the damage is kept above
};

[[nodiscard]] Material parse_material(std::string_view bytes);

}  // namespace korvel::content
