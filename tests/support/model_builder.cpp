/*
 * Lays out a model file in a growing byte buffer. start_model writes the header, then each add_
 * helper reserves its table at the current end, stores count and position in the header, and fills
 * the records; nested tables follow their owner table. Names are only queued while tables are
 * added, so finish() must come last: it appends the strings and fills in the fields that refer to
 * them. Offsets in records are relative to the record, except for search paths, which count from
 * the file start. The raw values in the specs replace what would be stored without changing the
 * layout.
 */
#include "support/model_builder.h"

#include <bit>
#include <fstream>
#include <random>
#include <stdexcept>

namespace korvel::testing {

namespace fs = std::filesystem;

// Pads with zeros until the end is a multiple of `align`, which must not be zero, then grows the
// image: at size 409 with the default alignment the block starts at 412. A length of 0 still pads
// and returns the position where a table would have started, so empty tables get a valid offset
// too.
std::int64_t ByteImage::reserve(std::int64_t length, std::int64_t align) {
    while (size() % align != 0) {
        bytes_.push_back('\0');
    }
    const std::int64_t at = size();
    bytes_.append(static_cast<std::size_t>(length), '\0');
    return at;
}

// Adds no padding, so strings are packed back to back and the next reserve() restores the
// alignment.
std::int64_t ByteImage::append(std::string_view bytes) {
    const std::int64_t at = size();
    bytes_.append(bytes);
    return at;
}

std::int64_t ByteImage::append_cstring(std::string_view text) {
    const std::int64_t at = append(text);
    bytes_.push_back('\0');
    return at;
}

// Shifting the value out byte by byte gives little-endian output whatever the host's byte order:
// 408 is 0x198 and is stored as 98 01 00 00.
void ByteImage::put_i32(std::int64_t offset, std::int32_t value) {
    const auto raw = std::bit_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        put_u8(offset + i, static_cast<std::uint8_t>(raw >> (8 * i)));
    }
}

void ByteImage::put_i16(std::int64_t offset, std::int16_t value) {
    const auto raw = std::bit_cast<std::uint16_t>(value);
    put_u8(offset, static_cast<std::uint8_t>(raw & 0xFF));
    put_u8(offset + 1, static_cast<std::uint8_t>(raw >> 8));
}

// The other put_ writers all end up here, so they share its bounds rule: a negative offset throws,
// and one past the end grows the image with zeros up to the written byte. A wrong offset beyond
// the end therefore lengthens the file instead of failing.
void ByteImage::put_u8(std::int64_t offset, std::uint8_t value) {
    if (offset < 0) {
        throw std::out_of_range("ByteImage write before start");
    }
    if (offset >= size()) {
        bytes_.resize(static_cast<std::size_t>(offset) + 1, '\0');
    }
    bytes_[static_cast<std::size_t>(offset)] = static_cast<char>(value);
}

// Stores the float's bit pattern unchanged, so NaN payloads and negative zero can be written as
// well.
void ByteImage::put_f32(std::int64_t offset, float value) {
    put_i32(offset, std::bit_cast<std::int32_t>(value));
}

void ByteImage::put_bytes(std::int64_t offset, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        put_u8(offset + static_cast<std::int64_t>(i), static_cast<std::uint8_t>(bytes[i]));
    }
}

// Only queues the name. The field keeps its present bytes, zero in a freshly reserved record,
// until finish() overwrites it.
void ByteImage::name_ref(std::int64_t field, std::int64_t base, std::string text) {
    fixups_.push_back({field, base, std::move(text)});
}

// There is one tail slot, since only one string can end the file; a second call replaces the
// first.
void ByteImage::name_ref_unterminated(std::int64_t field, std::int64_t base, std::string text) {
    tail_ = NameFixup{field, base, std::move(text)};
}

// Strings go to the pool in the order they were queued, and equal names are stored once per
// reference. Each field receives position minus base: a name placed at 624 for a record at 408
// gives 216.
std::string ByteImage::finish() {
    for (const auto& fixup : fixups_) {
        const std::int64_t at = append_cstring(fixup.text);
        put_i32(fixup.field, static_cast<std::int32_t>(at - fixup.base));
    }
    // Emptying the queue keeps a second finish() from appending the same names again.
    fixups_.clear();
    // The unterminated string goes after the pooled names, so that no later byte, and no NUL,
    // follows it in the file.
    if (tail_) {
        const std::int64_t at = append(tail_->text);
        put_i32(tail_->field, static_cast<std::int32_t>(at - tail_->base));
        tail_.reset();
    }
    return bytes_;
}

ByteImage start_model(const ModelSpec& blueprint) {
    ByteImage image(static_cast<std::size_t>(hdr::SIZE));
    image.put_bytes(hdr::ID, blueprint.id);
    image.put_i32(hdr::VERSION, blueprint.version);
    image.put_i32(hdr::CHECKSUM, blueprint.checksum);
    // Cut to 64 bytes because the name field spans 12 to 75 and the length field starts at 76. A
    // name of exactly 64 bytes fills the field and leaves no terminating NUL.
    image.put_bytes(hdr::NAME, blueprint.name.substr(0, 64));
    // Stored as given and not computed here, since the final size is unknown until finish(). A
    // caller who needs the true length patches it afterwards.
    image.put_i32(hdr::LENGTH, blueprint.length);
    return image;
}

// An empty list still writes a count of 0 and the offset where the table would begin. Parents are
// stored unchecked, so a test can describe missing parents or loops.
std::int64_t add_bones(ByteImage& image, const std::vector<BoneSpec>& bones) {
    constexpr std::int64_t stride = 216;
    const std::int64_t table = image.reserve(stride * static_cast<std::int64_t>(bones.size()));
    image.put_i32(hdr::NUMBONES, static_cast<std::int32_t>(bones.size()));
    image.put_i32(hdr::BONEINDEX, static_cast<std::int32_t>(table));
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const BoneSpec& bone = bones[i];
        const std::int64_t s = table + stride * static_cast<std::int64_t>(i);
        // A raw offset takes the place of the name, which then never reaches the pool.
        if (bone.raw_name_offset) {
            image.put_i32(s, *bone.raw_name_offset);
        } else {
            image.name_ref(s, s, bone.name);
        }
        image.put_i32(s + 4, bone.parent);
        // Position takes bytes 32 to 43, the quaternion 44 to 59 and the 3x4 matrix 96 to 143.
        // Bytes that no writer touches stay zero from reserve().
        for (int k = 0; k < 3; ++k) {
            image.put_f32(s + 32 + 4 * k, bone.pos[static_cast<std::size_t>(k)]);
        }
        for (int k = 0; k < 4; ++k) {
            image.put_f32(s + 44 + 4 * k, bone.quat[static_cast<std::size_t>(k)]);
        }
        for (int k = 0; k < 12; ++k) {
            image.put_f32(s + 96 + 4 * k, bone.pose_to_bone[static_cast<std::size_t>(k)]);
        }
        image.put_i32(s + 160, bone.flags);
        image.put_i32(s + 164, bone.proctype);
        image.put_i32(s + 168, bone.procindex);
    }
    return table;
}

namespace {

// The raw value wins over the text, and the text is then not pooled. `base` is what the stored
// offset is measured from, which need not be the address of the field.
void put_name(ByteImage& image, std::int64_t field, std::int64_t base, const std::string& text,
              const std::optional<std::int32_t>& raw) {
    if (raw) {
        image.put_i32(field, *raw);
    } else {
        image.name_ref(field, base, text);
    }
}

void put_controller_ref(ByteImage& image, std::int64_t field, std::int64_t entry, std::int64_t controllers,
                        const std::optional<std::int32_t>& slot, const std::optional<std::int32_t>& raw) {
    if (raw) {
        image.put_i32(field, *raw);
    } else if (slot) {
        // Turns a slot number into an offset from the UI entry, 20 being the size of a controller
        // record. The result is negative because controllers are placed before the UI table: slot
        // 0 with controllers at 412 and the entry at 432 stores -20. The slot is not compared with
        // the number of controllers.
        image.put_i32(field, static_cast<std::int32_t>(controllers + 20 * *slot - entry));
    }
}

}  // namespace

// The controller table has to be placed before the UI records are filled, since their references
// are computed from offsets.flexcontrollers. The bones member of `offsets` is left as the caller
// set it.
void add_flexes(ByteImage& image, const ModelSpec& blueprint, TableOffsets& offsets) {
    offsets.flexdesc = image.reserve(4 * static_cast<std::int64_t>(blueprint.flexdesc.size()));
    image.put_i32(hdr::NUMFLEXDESC, static_cast<std::int32_t>(blueprint.flexdesc.size()));
    image.put_i32(hdr::FLEXDESCINDEX, static_cast<std::int32_t>(offsets.flexdesc));
    for (std::size_t i = 0; i < blueprint.flexdesc.size(); ++i) {
        const std::int64_t s = offsets.flexdesc + 4 * static_cast<std::int64_t>(i);
        image.name_ref(s, s, blueprint.flexdesc[i]);
    }

    offsets.flexcontrollers = image.reserve(20 * static_cast<std::int64_t>(blueprint.flexcontrollers.size()));
    image.put_i32(hdr::NUMFLEXCONTROLLERS, static_cast<std::int32_t>(blueprint.flexcontrollers.size()));
    image.put_i32(hdr::FLEXCONTROLLERINDEX, static_cast<std::int32_t>(offsets.flexcontrollers));
    for (std::size_t i = 0; i < blueprint.flexcontrollers.size(); ++i) {
        const FlexControllerSpec& c = blueprint.flexcontrollers[i];
        const std::int64_t s = offsets.flexcontrollers + 20 * static_cast<std::int64_t>(i);
        put_name(image, s, s, c.type, c.raw_type_offset);
        put_name(image, s + 4, s, c.name, c.raw_name_offset);
        // The four bytes at s + 8 are skipped and stay zero; the range follows at 12 and 16.
        image.put_f32(s + 12, c.min);
        image.put_f32(s + 16, c.max);
    }

    offsets.flexcontrollerui = image.reserve(20 * static_cast<std::int64_t>(blueprint.flexcontrollerui.size()));
    image.put_i32(hdr::NUMFLEXCONTROLLERUI, static_cast<std::int32_t>(blueprint.flexcontrollerui.size()));
    image.put_i32(hdr::FLEXCONTROLLERUIINDEX, static_cast<std::int32_t>(offsets.flexcontrollerui));
    for (std::size_t i = 0; i < blueprint.flexcontrollerui.size(); ++i) {
        const FlexUISpec& ui = blueprint.flexcontrollerui[i];
        const std::int64_t s = offsets.flexcontrollerui + 20 * static_cast<std::int64_t>(i);
        put_name(image, s, s, ui.name, ui.raw_name_offset);
        put_controller_ref(image, s + 4, s, offsets.flexcontrollers, ui.controller0, ui.raw_index0);
        put_controller_ref(image, s + 8, s, offsets.flexcontrollers, ui.controller1, ui.raw_index1);
        put_controller_ref(image, s + 12, s, offsets.flexcontrollers, ui.controller2, ui.raw_index2);
        image.put_u8(s + 16, ui.remap);
        image.put_u8(s + 17, ui.stereo);
    }
}

// Each record uses its first 60 bytes: name, flags, bone and twelve floats from byte 12. The other
// 32 of the 92 stay zero.
std::int64_t add_attachments(ByteImage& image, const std::vector<AttachmentSpec>& attachments) {
    constexpr std::int64_t stride = 92;
    const std::int64_t table = image.reserve(stride * static_cast<std::int64_t>(attachments.size()));
    image.put_i32(hdr::NUMLOCALATTACHMENTS, static_cast<std::int32_t>(attachments.size()));
    image.put_i32(hdr::LOCALATTACHMENTINDEX, static_cast<std::int32_t>(table));
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        const AttachmentSpec& a = attachments[i];
        const std::int64_t s = table + stride * static_cast<std::int64_t>(i);
        put_name(image, s, s, a.name, a.raw_name_offset);
        image.put_i32(s + 4, static_cast<std::int32_t>(a.flags));
        image.put_i32(s + 8, a.bone);
        for (std::size_t k = 0; k < a.local.size(); ++k) {
            image.put_f32(s + 12 + 4 * static_cast<std::int64_t>(k), a.local[k]);
        }
    }
    return table;
}

// The whole set table is reserved before any hitboxes, which keeps the set records contiguous.
// With two sets of one hitbox each and the table at 624, the sets lie at 624 and 636 and their
// boxes at 648 and 716, so the stored indexes are 24 and 80.
std::int64_t add_hitbox_sets(ByteImage& image, const std::vector<HitboxSetSpec>& sets) {
    constexpr std::int64_t set_stride = 12;
    constexpr std::int64_t stride = 68;
    const std::int64_t table = image.reserve(set_stride * static_cast<std::int64_t>(sets.size()));
    image.put_i32(hdr::NUMHITBOXSETS, static_cast<std::int32_t>(sets.size()));
    image.put_i32(hdr::HITBOXSETINDEX, static_cast<std::int32_t>(table));
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const HitboxSetSpec& set = sets[i];
        const std::int64_t s = table + set_stride * static_cast<std::int64_t>(i);
        const std::int64_t boxes = image.reserve(stride * static_cast<std::int64_t>(set.hitboxes.size()));
        put_name(image, s, s, set.name, set.raw_name_offset);
        // Raw count and index change only what the record claims. The hitboxes are still written
        // at `boxes`, so a test can make the two disagree.
        image.put_i32(s + 4, set.raw_count.value_or(static_cast<std::int32_t>(set.hitboxes.size())));
        image.put_i32(s + 8, set.raw_index.value_or(static_cast<std::int32_t>(boxes - s)));
        for (std::size_t j = 0; j < set.hitboxes.size(); ++j) {
            const HitboxSpec& box = set.hitboxes[j];
            const std::int64_t h = boxes + stride * static_cast<std::int64_t>(j);
            image.put_i32(h, box.bone);
            image.put_i32(h + 4, box.group);
            for (std::size_t k = 0; k < 3; ++k) {
                image.put_f32(h + 8 + 4 * static_cast<std::int64_t>(k), box.bbmin[k]);
                image.put_f32(h + 20 + 4 * static_cast<std::int64_t>(k), box.bbmax[k]);
            }
            // The offset is measured from the start of the hitbox, not from the name field at byte
            // 32.
            put_name(image, h + 32, h, box.name, box.raw_name_offset);
        }
    }
    return table;
}

// Follows the same pattern as the hitbox sets: all chain records first, then each chain's links,
// with the index counted from its own chain. Bytes 4 to 7 of a chain stay zero.
std::int64_t add_ik_chains(ByteImage& image, const std::vector<IKChainSpec>& chains) {
    constexpr std::int64_t chain_stride = 16;
    constexpr std::int64_t stride = 28;
    const std::int64_t table = image.reserve(chain_stride * static_cast<std::int64_t>(chains.size()));
    image.put_i32(hdr::NUMIKCHAINS, static_cast<std::int32_t>(chains.size()));
    image.put_i32(hdr::IKCHAININDEX, static_cast<std::int32_t>(table));
    for (std::size_t i = 0; i < chains.size(); ++i) {
        const IKChainSpec& chain = chains[i];
        const std::int64_t c = table + chain_stride * static_cast<std::int64_t>(i);
        const std::int64_t links = image.reserve(stride * static_cast<std::int64_t>(chain.link_bones.size()));
        put_name(image, c, c, chain.name, chain.raw_name_offset);
        image.put_i32(c + 8, chain.raw_count.value_or(static_cast<std::int32_t>(chain.link_bones.size())));
        image.put_i32(c + 12, chain.raw_index.value_or(static_cast<std::int32_t>(links - c)));
        for (std::size_t k = 0; k < chain.link_bones.size(); ++k) {
            // Only the bone number at the start of the 28-byte link is filled in.
            image.put_i32(links + stride * static_cast<std::int64_t>(k), chain.link_bones[k]);
        }
    }
    return table;
}

std::int64_t add_textures(ByteImage& image, const std::vector<TextureSpec>& textures) {
    constexpr std::int64_t stride = 64;
    const std::int64_t table = image.reserve(stride * static_cast<std::int64_t>(textures.size()));
    image.put_i32(hdr::NUMTEXTURES, static_cast<std::int32_t>(textures.size()));
    image.put_i32(hdr::TEXTUREINDEX, static_cast<std::int32_t>(table));
    for (std::size_t i = 0; i < textures.size(); ++i) {
        const std::int64_t t = table + stride * static_cast<std::int64_t>(i);
        // The name offset is the one field set; the remaining 60 bytes of the record stay zero.
        put_name(image, t, t, textures[i].name, textures[i].raw_name_offset);
    }
    return table;
}

std::int64_t add_search_paths(ByteImage& image, const std::vector<SearchPathSpec>& paths) {
    const std::int64_t table = image.reserve(4 * static_cast<std::int64_t>(paths.size()));
    image.put_i32(hdr::NUMCDTEXTURES, static_cast<std::int32_t>(paths.size()));
    image.put_i32(hdr::CDTEXTUREINDEX, static_cast<std::int32_t>(table));
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The base is 0 because these offsets count from the file start, so the stored value is
        // the string's absolute position.
        put_name(image, table + 4 * static_cast<std::int64_t>(i), 0, paths[i].text, paths[i].raw_offset);
    }
    return table;
}

std::int64_t add_included_models(ByteImage& image, const std::vector<std::string>& names) {
    constexpr std::int64_t stride = 8;
    const std::int64_t table = image.reserve(stride * static_cast<std::int64_t>(names.size()));
    image.put_i32(hdr::NUMINCLUDEMODELS, static_cast<std::int32_t>(names.size()));
    image.put_i32(hdr::INCLUDEMODELINDEX, static_cast<std::int32_t>(table));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::int64_t record = table + stride * static_cast<std::int64_t>(i);
        // The name offset sits in the second field but is measured from the start of the record.
        // The first field stays zero.
        image.name_ref(record + 4, record, names[i]);
    }
    return table;
}

// Space is reserved for the entries given, while the header takes both counts as they are, so the
// table can be shorter or longer than their product. An odd number of entries ends off a four-byte
// boundary, which the next reserve() pads.
std::int64_t add_skin_table(ByteImage& image, const SkinTableSpec& skins) {
    const std::int64_t table = image.reserve(2 * static_cast<std::int64_t>(skins.entries.size()));
    image.put_i32(hdr::NUMSKINREF, skins.num_skin_ref);
    image.put_i32(hdr::NUMSKINFAMILIES, skins.num_skin_families);
    image.put_i32(hdr::SKININDEX, static_cast<std::int32_t>(table));
    for (std::size_t i = 0; i < skins.entries.size(); ++i) {
        image.put_i16(table + 2 * static_cast<std::int64_t>(i), skins.entries[i]);
    }
    return table;
}

namespace {

constexpr std::int64_t BODYPART_STRIDE = 16;
constexpr std::int64_t MODEL_STRIDE = 148;
constexpr std::int64_t MESH_STRIDE = 116;

// `q` is the start of the owning model record, and the mesh index is counted from it. A lone model
// at 640 has its meshes at 788, so it stores 148.
void put_meshes(ByteImage& image, std::int64_t q, const BodypartModelSpec& model) {
    const std::int64_t meshes = image.reserve(MESH_STRIDE * static_cast<std::int64_t>(model.meshes.size()));
    image.put_i32(q + 72, model.raw_num_meshes.value_or(static_cast<std::int32_t>(model.meshes.size())));
    image.put_i32(q + 76, model.raw_mesh_index.value_or(static_cast<std::int32_t>(meshes - q)));
    for (std::size_t k = 0; k < model.meshes.size(); ++k) {
        const std::int64_t r = meshes + MESH_STRIDE * static_cast<std::int64_t>(k);
        image.put_i32(r, model.meshes[k].material);
        image.put_i32(r + 8, model.meshes[k].num_vertices);
        image.put_i32(r + 12, model.meshes[k].vertex_offset);
    }
}

// All models of the bodypart are reserved together before the first one's meshes are appended, so
// the model records stay contiguous. `p` is the bodypart record that the model index is relative
// to; its bytes 8 to 11 are not written.
void put_models(ByteImage& image, std::int64_t p, const BodypartSpec& bodypart) {
    const std::int64_t models = image.reserve(MODEL_STRIDE * static_cast<std::int64_t>(bodypart.models.size()));
    image.put_i32(p + 4, bodypart.raw_num_models.value_or(static_cast<std::int32_t>(bodypart.models.size())));
    image.put_i32(p + 12, bodypart.raw_model_index.value_or(static_cast<std::int32_t>(models - p)));
    for (std::size_t m = 0; m < bodypart.models.size(); ++m) {
        const BodypartModelSpec& model = bodypart.models[m];
        const std::int64_t q = models + MODEL_STRIDE * static_cast<std::int64_t>(m);
        // Limited to 64 bytes so that a long name cannot run into the fields behind it; at full
        // length it has no NUL.
        image.put_bytes(q, model.name.substr(0, 64));
        image.put_i32(q + 80, model.num_vertices);
        image.put_i32(q + 84, model.vertex_index);
        put_meshes(image, q, model);
    }
}

}  // namespace

// Reserves the bodypart records first, then lets put_models append each one's models and meshes in
// turn, giving the order table, models of the first, their meshes, models of the second.
std::int64_t add_bodyparts(ByteImage& image, const std::vector<BodypartSpec>& bodyparts) {
    const std::int64_t table = image.reserve(BODYPART_STRIDE * static_cast<std::int64_t>(bodyparts.size()));
    image.put_i32(hdr::NUMBODYPARTS, static_cast<std::int32_t>(bodyparts.size()));
    image.put_i32(hdr::BODYPARTINDEX, static_cast<std::int32_t>(table));
    for (std::size_t b = 0; b < bodyparts.size(); ++b) {
        const std::int64_t p = table + BODYPART_STRIDE * static_cast<std::int64_t>(b);
        put_name(image, p, p, bodyparts[b].name, bodyparts[b].raw_name_offset);
        put_models(image, p, bodyparts[b]);
    }
    return table;
}

// Unlike ByteImage::put_i32 this never grows the buffer: at() throws std::out_of_range for a field
// outside the bytes, including one at a negative offset.
void overwrite_i32(std::string& bytes, std::int64_t offset, std::int32_t value) {
    const auto raw = std::bit_cast<std::uint32_t>(value);
    for (std::int64_t i = 0; i < 4; ++i) {
        bytes.at(static_cast<std::size_t>(offset + i)) = static_cast<char>(raw >> (8 * i));
    }
}

std::string build_model(const ModelSpec& blueprint, TableOffsets* offsets) {
    ByteImage image = start_model(blueprint);
    TableOffsets placed;
    placed.bones = add_bones(image, blueprint.bones);
    add_flexes(image, blueprint, placed);
    // Can be handed out before finish(), since that only appends strings and fills fields and does
    // not move a table.
    if (offsets) {
        *offsets = placed;
    }
    return image.finish();
}

void write_file(const fs::path& path, std::string_view bytes) {
    // A bare file name has no parent path, so there is no folder to create.
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Catches a failed open as well, because writing to a stream that did not open leaves it in a
    // failed state.
    if (!out) {
        throw std::runtime_error("could not write " + path.string());
    }
}

TempDir::TempDir() {
    std::random_device device;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("korvel-test-" + std::to_string(device()));
        // create_directory returns false when the folder already exists, so true means this object
        // made it and may delete it later. A name already taken leads to another random number, up
        // to 100 tries; other errors throw.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("could not create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Gives the owner full access to the top folder again, in case a test took it away, because
    // remove_all must be able to list and change it. The error_code overloads keep both calls from
    // throwing filesystem errors out of the destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// `name` has to be relative, as joining an absolute path would drop the temporary folder. An
// existing file of that name is replaced.
fs::path TempDir::file(std::string_view name, std::string_view bytes) const {
    // The name is UTF-8 on every platform (std::string would be read in
    // Windows' code page).
    const fs::path target = path_ / fs::path(std::u8string(name.begin(), name.end())).make_preferred();
    write_file(target, bytes);
    return target;
}

// The environment variable comes first, but a value that is not a folder is passed over and the
// folder beside the sources is tried instead.
std::optional<fs::path> corpus_dir() {
    if (const char* env = std::getenv("KORVEL_CORPUS_DIR")) {
        if (fs::is_directory(env)) {
            return fs::path(env);
        }
    }
    const fs::path candidate = fs::path(KORVEL_SOURCE_DIR) / ".." / "shared" / "corpus";
    if (fs::is_directory(candidate)) {
        // Resolves the ".." so that callers get a plain path.
        return fs::weakly_canonical(candidate);
    }
    return std::nullopt;
}

}  // namespace korvel::testing
