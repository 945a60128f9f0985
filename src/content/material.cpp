#include "content/material.h"

#include "content/keyvalues.h"
#include "content/paths.h"

namespace korvel::content {

namespace {

bool names_texture(std::string_view key) {
    return equal_ignoring_case(key, "$basetexture") || equal_ignoring_case(key, "$bumpmap");
}

// Every texture parameter in the block and the blocks inside it (a patch
// material's "insert" and "replace", a proxy's, a fallback's), in file order.
// The parser bounds the depth.
void collect_textures(const KeyValue& block, std::vector<TextureParameter>& into) {
    for (const KeyValue& child : block.children) {
        if (child.is_block) {
            collect_textures(child, into);
        } else if (names_texture(child.key)) {
            into.push_back({child.key, child.value});
        }
    }
}

}  // namespace

Material parse_material(std::string_view bytes) {
    Material material;
    const KeyValuesText text = parse_keyvalues(bytes);
    // A damaged text still gives what was read before the damage.
    material.problem = text.error;
    const KeyValue* shader = nullptr;
    for (const KeyValue& root : text.roots) {
        if (root.is_block) {
            shader = &root;
            break;
        }
    }
    if (shader == nullptr) {
        if (material.problem.empty()) {
            material.problem = "no shader block";
        }
        return material;
    }
    material.shader = lower_ascii(shader->key);
    collect_textures(*shader, material.textures);
    if (material.shader == "patch") {
        const KeyValue* include = find_child(*shader, "include");
        if (include != nullptr && !include->is_block) {
            material.include = include->value;
        }
    }
    return material;
}

}  // namespace korvel::content
