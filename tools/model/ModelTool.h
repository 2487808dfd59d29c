#pragma once
// vqmodel's model builder: reads an asset description (a data-manager XML file of parts, materials,
// skeleton, skinning and clips), builds the surfaces, bones and animation frames, and writes the
// model in its XML form (version "0.9.2"), its container form (.model) and one .anim container per
// clip, with the textures it makes. Everything it writes is a pure function of its sources: fixed
// seeds, no dates, floats printed with "%.9g".
//
// Axes are the engine's: up is -z, the floor is z = 0, angle 0 faces +x. Matrices are 16 floats
// row after row, translation in elements 3, 7 and 11, points as column vectors. Quaternions are
// w, x, y, z.
#include <stdint.h>

#include <string>
#include <vector>

namespace vqmodel {

// What the engine can draw; the builder refuses anything beyond it.
enum : int {
    kMaxSurfaces = 8,
    kMaxSurfaceVertices = 65534,
    kMaxBones = 32,
    kMaxWeightsPerVertex = 4,
};
// Coordinates, sizes and moves stay within this.
constexpr float kMaxCoordinate = 1000000.0f;
// Weights below this are dropped (the engine's optimiser drops them too).
constexpr float kMinWeight = 0.05f;

// A failure: where it was found and what is wrong. Printed as "FILE:LINE: message".
struct Error {
    std::string file;
    int line = 0;
    std::string message;
    std::string Text() const;
};

struct Vertex {
    float p[3] = {0, 0, 0};
    float n[3] = {0, 0, 0};
    float uv[2] = {0, 0};
    // Up to four (bone, weight) pairs; count 0 for rigid parts.
    int bone[kMaxWeightsPerVertex] = {0, 0, 0, 0};
    float weight[kMaxWeightsPerVertex] = {0, 0, 0, 0};
    int weight_count = 0;
};

// A triangle list with one material.
struct Mesh {
    std::string material;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle, engine winding
};

// ---- OBJ -------------------------------------------------------------------------------------

// Reads OBJ text (v, vt, vn, f with polygons fanned and negative indices, usemtl; o, g, s, mtllib
// ignored) into one mesh per material in order of first use, in engine axes: (x, y, z) becomes
// (x, z, -y), v becomes 1 - v, triangles (i0, i2, i1). Faces without normals get the face normal.
// Identical corners are shared. false with the error set on bad input.
bool ReadObj(const char* text, size_t length, const std::string& file_name, std::vector<Mesh>* meshes, Error* error);

// ---- Shapes ----------------------------------------------------------------------------------

enum class ShapeKind { kBox, kBevelBox, kCylinder, kCapsule, kPlank };

struct ShapeParams {
    ShapeKind kind = ShapeKind::kBox;
    float size[3] = {1, 1, 1};  // box extents; cylinder and capsule: diameter x, diameter y, length along z
    int segments = 8;           // around for cylinders and capsules, along for planks
    float bevel = 0;            // bevelled box edge size
    float uv_scale = 0;         // texture repeats per unit (0: one repeat per face)
};

// A shape centred on the origin (cylinders and capsules along z).
Mesh MakeShape(const ShapeParams& params);
// Moves a mesh: rotate by Euler degrees (x first, then y, then z), then translate.
void PlaceMesh(Mesh* mesh, const float rotate_degrees[3], const float translate[3]);

// ---- Textures --------------------------------------------------------------------------------

struct TextureParams {
    std::string kind;  // flat, bricks, planks, metal, cloth, checker, glows, drop, smoke
    int width = 64, height = 64;
    uint32_t seed = 1;
    uint8_t colour[3] = {128, 128, 128};
    // A glow map: the kind's alpha is multiplied into the colour and the texture is opaque. The
    // glow pass adds colour times alpha, so the shape is the same; an alpha channel on a glow map
    // would mark the whole material transparent (the last texture a material loads decides).
    bool glow = false;
};

bool IsTextureKind(const std::string& kind);
// Whether the kind keeps its shape in alpha (glows, drop, smoke): written with an alpha channel
// unless it is a glow map or a JPEG.
bool TextureKindHasAlpha(const std::string& kind);
// RGBA pixels, rows from the top.
std::vector<uint8_t> MakeTexture(const TextureParams& params);

// ---- Skeleton and clips -----------------------------------------------------------------------

struct Bone {
    std::string name;
    std::string parent_name;
    int parent = -1;
    float head[3] = {0, 0, 0};
    float tail[3] = {0, 1, 0};
    float bind[16];  // B: the bone's frame in model space, +y from head to tail
    int line = 0;
};

// One animation key of a bone: translation, rotation (w, x, y, z) and scale, relative to the bind.
struct Key {
    float t[3] = {0, 0, 0};
    float q[4] = {1, 0, 0, 0};
    float s = 1;
};

struct Clip {
    std::string name;
    float fps = 30;
    int frames = 1;
    bool loop = false;
    std::vector<std::vector<Key>> keys;  // [frame][bone]
    // A gait's distance per cycle and cycle seconds (0 for keyed clips).
    float distance_per_cycle = 0;
    float cycle_seconds = 0;
};

// ---- The model ---------------------------------------------------------------------------------

struct Material {
    std::string name;
    std::string diffuse;  // texture paths as the model names them (res-relative)
    std::string glow;
    bool self_illuminated = false;
    bool transparent = false;  // the diffuse image has alpha: the engine leaves its triangle order alone
};

struct Surface {
    std::string name;
    std::string material;
    Mesh mesh;
    int line = 0;  // the source line of the part that opened it, for messages
};

struct BuiltModel {
    std::string name;        // file base name, e.g. "soldier"
    std::string res_folder;  // where the model lives under res://, e.g. "models/soldier"
    std::string skeleton_name;
    std::vector<Material> materials;
    std::vector<Surface> surfaces;
    std::vector<Bone> bones;
    std::vector<Clip> clips;
    // Textures to write: file name (in the output folder) and pixels.
    struct Texture {
        std::string file;
        TextureParams params;
    };
    std::vector<Texture> textures;
    std::vector<std::string> copied_files;  // source files copied beside the model (PNG textures)
    std::string source_dir;
    std::string source_file;  // the description, as messages name it
};

// Reads and builds a description. `text` is the XML, `file_name` is used in messages and to find
// files it names (OBJ parts, PNG textures), relative to its folder.
bool BuildFromSource(const char* text, size_t length, const std::string& file_name, BuiltModel* model, Error* error);

// The checks and clean-up before writing: welding, degenerate triangles, weights, triangle order,
// and the refusals (surfaces, materials, textures, vertices, bones, the root bind).
bool FinishModel(BuiltModel* model, Error* error);

// ---- Writers (bytes in memory) -----------------------------------------------------------------

std::string WriteModelXml(const BuiltModel& model);
std::vector<uint8_t> WriteModelContainer(const BuiltModel& model);
std::vector<uint8_t> WriteAnimContainer(const BuiltModel& model, const Clip& clip, bool delta);
// The actor-type keys of the clip set (a data-manager XML fragment).
std::string WriteActorKeys(const BuiltModel& model);

// A container file of named segments, in the engine's layout.
struct Segment {
    std::string name;
    std::vector<uint8_t> data;
};
std::vector<uint8_t> WriteContainer(const std::vector<Segment>& segments);

// ---- Forward kinematics (the builder's own, used for the checks) -------------------------------

void MatIdentity(float m[16]);
void MatMul(const float a[16], const float b[16], float out[16]);
bool MatInvert(const float m[16], float out[16]);
// T(t) x Rot(q) x Scale(s).
void MatFromKey(const Key& key, float out[16]);

// The bone matrices W of every bone at a time of a clip, interpolated between frames as the
// engine does (mode 0 loops, mode 1 plays once), under the identity root.
std::vector<std::vector<float>> PoseAt(const BuiltModel& model, const Clip& clip, int mode, float time);

// ---- Files -------------------------------------------------------------------------------------

// Whether PNG bytes carry alpha (an alpha colour type or a transparency chunk).
bool PngHasAlpha(const std::string& bytes);
// The width and height a PNG's header states; false when the bytes are not a PNG.
bool PngSize(const std::string& bytes, int* width, int* height);
bool ReadFileBytes(const std::string& path, std::string* bytes);
// Writes through a temporary file in the same folder and renames it over the target.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);

}  // namespace vqmodel
