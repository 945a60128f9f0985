#pragma once
// Builds synthetic model files byte by byte, so that a test describes a model
// in a few lines: header fields, tables placed after the header, names placed
// in a string pool at the end (or at a chosen offset), and any count or
// offset deliberately wrong through the raw setters.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::testing {

// Header field offsets of the studio header.
namespace hdr {
inline constexpr std::int64_t ID = 0;
inline constexpr std::int64_t VERSION = 4;
inline constexpr std::int64_t CHECKSUM = 8;
inline constexpr std::int64_t NAME = 12;
inline constexpr std::int64_t LENGTH = 76;
inline constexpr std::int64_t NUMBONES = 156;
inline constexpr std::int64_t BONEINDEX = 160;
inline constexpr std::int64_t NUMHITBOXSETS = 172;
inline constexpr std::int64_t HITBOXSETINDEX = 176;
inline constexpr std::int64_t NUMTEXTURES = 204;
inline constexpr std::int64_t TEXTUREINDEX = 208;
inline constexpr std::int64_t NUMCDTEXTURES = 212;
inline constexpr std::int64_t CDTEXTUREINDEX = 216;
inline constexpr std::int64_t NUMSKINREF = 220;
inline constexpr std::int64_t NUMSKINFAMILIES = 224;
inline constexpr std::int64_t SKININDEX = 228;
inline constexpr std::int64_t NUMBODYPARTS = 232;
inline constexpr std::int64_t BODYPARTINDEX = 236;
inline constexpr std::int64_t NUMLOCALATTACHMENTS = 240;
inline constexpr std::int64_t LOCALATTACHMENTINDEX = 244;
inline constexpr std::int64_t NUMFLEXDESC = 260;
inline constexpr std::int64_t FLEXDESCINDEX = 264;
inline constexpr std::int64_t NUMFLEXCONTROLLERS = 268;
inline constexpr std::int64_t FLEXCONTROLLERINDEX = 272;
inline constexpr std::int64_t NUMIKCHAINS = 284;
inline constexpr std::int64_t IKCHAININDEX = 288;
inline constexpr std::int64_t NUMINCLUDEMODELS = 336;
inline constexpr std::int64_t INCLUDEMODELINDEX = 340;
inline constexpr std::int64_t NUMFLEXCONTROLLERUI = 384;
inline constexpr std::int64_t FLEXCONTROLLERUIINDEX = 388;
inline constexpr std::int64_t SIZE = 408;
}  // namespace hdr

// A growable byte image with little-endian writers and deferred names: a
// name is written into a pool at finish() and the field gets its offset
// relative to a chosen base.
class ByteImage {
public:
    explicit ByteImage(std::size_t size = 0) : bytes_(size, '\0') {}

    [[nodiscard]] std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }
    // Appends `length` zero bytes (after padding to `align`) and returns where they start.
    std::int64_t reserve(std::int64_t length, std::int64_t align = 4);
    std::int64_t append(std::string_view bytes);
    // Appends a NUL-terminated string and returns its offset.
    std::int64_t append_cstring(std::string_view text);

    void put_i32(std::int64_t offset, std::int32_t value);
    void put_i16(std::int64_t offset, std::int16_t value);
    void put_u8(std::int64_t offset, std::uint8_t value);
    void put_f32(std::int64_t offset, float value);
    void put_bytes(std::int64_t offset, std::string_view bytes);

    // Writes, at finish(), the offset of `text` (NUL-terminated, in the pool)
    // minus `base` into the 32-bit field at `field`.
    void name_ref(std::int64_t field, std::int64_t base, std::string text);
    // Writes, at finish(), pool offset of `text` into `field` relative to base,
    // but stores `text` without its terminating NUL (it must run to the end).
    void name_ref_unterminated(std::int64_t field, std::int64_t base, std::string text);

    // Places the pooled names and returns the finished bytes.
    [[nodiscard]] std::string finish();

private:
    struct NameFixup {
        std::int64_t field;
        std::int64_t base;
        std::string text;
    };
    std::string bytes_;
    std::vector<NameFixup> fixups_;
    std::optional<NameFixup> tail_;
};

struct BoneSpec {
    std::string name;
    std::int32_t parent = -1;
    std::array<float, 3> pos{0, 0, 0};
    std::array<float, 4> quat{0, 0, 0, 1};
    std::array<float, 12> pose_to_bone{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    std::int32_t flags = 0;
    std::int32_t proctype = 0;
    std::int32_t procindex = 0;
    // When set, sznameindex is written as this raw value instead of a pooled name.
    std::optional<std::int32_t> raw_name_offset{};
};

struct FlexControllerSpec {
    std::string type = "default";
    std::string name;
    float min = 0.0f;
    float max = 1.0f;
    std::optional<std::int32_t> raw_type_offset;
    std::optional<std::int32_t> raw_name_offset;
};

struct FlexUISpec {
    std::string name;
    // Controller slots referenced; an absent slot stores a zero offset.
    std::optional<std::int32_t> controller0;
    std::optional<std::int32_t> controller1;
    std::optional<std::int32_t> controller2;
    std::uint8_t remap = 0;
    std::uint8_t stereo = 0;
    std::optional<std::int32_t> raw_name_offset;
    // Raw relative offsets that override the slot references.
    std::optional<std::int32_t> raw_index0;
    std::optional<std::int32_t> raw_index1;
    std::optional<std::int32_t> raw_index2;
};

struct AttachmentSpec {
    std::string name;
    std::uint32_t flags = 0;
    std::int32_t bone = 0;
    std::array<float, 12> local{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    std::optional<std::int32_t> raw_name_offset{};
};

struct HitboxSpec {
    std::string name;
    std::int32_t bone = 0;
    std::int32_t group = 0;
    std::array<float, 3> bbmin{0, 0, 0};
    std::array<float, 3> bbmax{0, 0, 0};
    std::optional<std::int32_t> raw_name_offset{};
};

struct HitboxSetSpec {
    std::string name;
    std::vector<HitboxSpec> hitboxes{};
    std::optional<std::int32_t> raw_name_offset{};
    // Stored instead of the real numhitboxes / hitboxindex when set.
    std::optional<std::int32_t> raw_count{};
    std::optional<std::int32_t> raw_index{};
};

struct IKChainSpec {
    std::string name;
    std::vector<std::int32_t> link_bones{};
    std::optional<std::int32_t> raw_name_offset{};
    // Stored instead of the real numlinks / linkindex when set.
    std::optional<std::int32_t> raw_count{};
    std::optional<std::int32_t> raw_index{};
};

struct TextureSpec {
    std::string name;
    // When set, sznameindex is written as this raw value instead of a pooled name.
    std::optional<std::int32_t> raw_name_offset = std::nullopt;
};

// A texture search path; its offset is measured from the file start.
struct SearchPathSpec {
    std::string text;
    std::optional<std::int32_t> raw_offset = std::nullopt;
};

struct SkinTableSpec {
    std::int32_t num_skin_ref = 0;
    std::int32_t num_skin_families = 0;
    // Family by family; may hold fewer or more entries than the counts say.
    std::vector<std::int16_t> entries;
};

struct MeshSpec {
    std::int32_t material = 0;
    std::int32_t num_vertices = 0;
    std::int32_t vertex_offset = 0;
};

// One model of a bodypart (mstudiomodel_t).
struct BodypartModelSpec {
    // Written into the 64-byte name field as is, NUL-padded.
    std::string name;
    std::int32_t num_vertices = 0;
    std::int32_t vertex_index = 0;
    std::vector<MeshSpec> meshes;
    std::optional<std::int32_t> raw_num_meshes;
    std::optional<std::int32_t> raw_mesh_index;
};

struct BodypartSpec {
    std::string name;
    std::vector<BodypartModelSpec> models;
    std::optional<std::int32_t> raw_name_offset;
    std::optional<std::int32_t> raw_num_models;
    std::optional<std::int32_t> raw_model_index;
};

// Where build_model placed each table, for tests that corrupt it afterwards.
struct TableOffsets {
    std::int64_t bones = 0;
    std::int64_t flexdesc = 0;
    std::int64_t flexcontrollers = 0;
    std::int64_t flexcontrollerui = 0;
};

// A model described by its header and tables. Tables of other kinds are
// added with their own helpers on the ByteImage returned by start_model().
struct ModelSpec {
    std::string id = "IDST";
    std::int32_t version = 49;
    std::int32_t checksum = 1234;
    std::string name = "synthetic.mdl";
    std::int32_t length = 0;  // the header's reported file length
    std::vector<BoneSpec> bones;
    std::vector<std::string> flexdesc;
    std::vector<FlexControllerSpec> flexcontrollers;
    std::vector<FlexUISpec> flexcontrollerui;
};

// The header (408 bytes) with id, version, checksum, name and length written.
[[nodiscard]] ByteImage start_model(const ModelSpec& blueprint);
// Appends the bone table and writes numbones/boneindex; returns its offset.
std::int64_t add_bones(ByteImage& image, const std::vector<BoneSpec>& bones);
// Appends the three flex tables and writes their header fields.
void add_flexes(ByteImage& image, const ModelSpec& blueprint, TableOffsets& offsets);

// Appends the attachment, hitbox-set (each followed by its hitboxes) and IK
// chain (each followed by its links) tables, writes their header fields, and
// returns where the top-level table starts.
std::int64_t add_attachments(ByteImage& image, const std::vector<AttachmentSpec>& attachments);
std::int64_t add_hitbox_sets(ByteImage& image, const std::vector<HitboxSetSpec>& sets);
std::int64_t add_ik_chains(ByteImage& image, const std::vector<IKChainSpec>& chains);

// Appends the texture table and writes numtextures/textureindex; returns its offset.
std::int64_t add_textures(ByteImage& image, const std::vector<TextureSpec>& textures);
// Appends the search path offset array and writes numcdtextures/cdtextureindex.
std::int64_t add_search_paths(ByteImage& image, const std::vector<SearchPathSpec>& paths);
// Appends the skin table and writes numskinref/numskinfamilies/skinindex.
std::int64_t add_skin_table(ByteImage& image, const SkinTableSpec& skins);
// Appends the bodypart table, each bodypart's models after it and each
// model's meshes after those; writes numbodyparts/bodypartindex.
std::int64_t add_bodyparts(ByteImage& image, const std::vector<BodypartSpec>& bodyparts);

// Appends the included-models table (8-byte records whose second field is
// the name's offset from the record) and writes its header fields.
std::int64_t add_included_models(ByteImage& image, const std::vector<std::string>& names);

// Overwrites a 32-bit field of finished bytes, for damage done after finish().
void overwrite_i32(std::string& bytes, std::int64_t offset, std::int32_t value);

// The whole file for a blueprint: header, bones, flex tables, then the names.
[[nodiscard]] std::string build_model(const ModelSpec& blueprint, TableOffsets* offsets = nullptr);

// Writes bytes to a file, creating parent folders.
void write_file(const std::filesystem::path& path, std::string_view bytes);

// A fresh, empty temporary folder removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // Writes a file under the folder (creating sub-folders) and returns its
    // path; `name` is UTF-8.
    std::filesystem::path file(std::string_view name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

// The real-world corpus folder beside the project, or nothing when absent.
[[nodiscard]] std::optional<std::filesystem::path> corpus_dir();

}  // namespace korvel::testing
