// The two file forms of a model: the XML form (read through the data manager's database, converted
// from older versions and cleaned while read; written back by Save) and the binary container form
// (a copy of the model as it stands in memory, read back without any processing).
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/TextBuffer.h"
#include "data/DataManager.h"
#include "data/XMLTextEscape.h"
#include "filesystem/ContainerFile.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/VirtualPath.h"
#include "graphics/GraphicsTypes.h"
#include "render/Model.h"
#include "render/SegmentReader.h"
#include "render/SkeletonMath.h"

namespace {

// Shared by both file forms, so a refused XML file and a refused container give the same report.
const char kFailedToRead[] = "Failed to read model from '%s'.";
// The vertices of a model read from XML, over all its surfaces: what one surface's 16-bit indices
// reach. Past it the read is refused.
const int kMaxXmlVertices = 65535;

// Conversions of older XML files: single-precision products of quarter turns, residues included.
const float kLegacyBoneTurn[16] = {-4.371139e-8f, 1, 0, 0, -1, -4.371139e-8f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Read as three rows of four, this takes (x, y, z) to (-z, -x, y), apart from the tiny residues.
const float kSurfaceTurn[12] = {
    -4.371139e-8f, -4.371139e-8f, -1, 0, -1, 1.910685e-15f, 4.371139e-8f, 0, 0, 1, -4.371139e-8f, 0};
// Negates z and leaves x and y alone. Unlike the turn above it swaps handedness, so it cannot be
// folded into a rotation.
const float kMirrorZ[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0};

// The terminating zero counts as a separator, so a word at the very end of the text still matches.
// Tabs and line breaks do not count.
bool IsTagSeparator(char c) { return c == 0 || c == ' ' || c == ',' || c == ';'; }

// "SELF_ILLUMINATED" as a whole word of the tags text.
bool HasSelfIlluminatedWord(const char* tags) {
    static const char kWord[] = "SELF_ILLUMINATED";
    const size_t n = sizeof kWord - 1;
    if (!tags) return false;
    // A hit inside a longer word does not end the search. In
    // "NOT_SELF_ILLUMINATED,SELF_ILLUMINATED" the first hit follows an underscore and fails, and
    // the second follows a comma and succeeds.
    for (const char* p = strstr(tags, kWord); p; p = strstr(p + 1, kWord)) {
        // The start of the text is tested first because p[-1] would lie before it. Reading p[n]
        // stays inside the string, as it is at worst the terminating zero.
        if ((p == tags || IsTagSeparator(p[-1])) && IsTagSeparator(p[n])) return true;
    }
    return false;
}

// The fallback stands in for a missing node or a missing key. A value that is present but is not a
// number reads as 0 through atof, not as the fallback.
float NodeFloat(const DMNode* node, const char* key, float fallback) {
    const char* value = node ? node->GetValue(key) : nullptr;
    return value ? (float)atof(value) : fallback;
}

int NodeInt(const DMNode* node, const char* key) {
    const char* value = node ? node->GetValue(key) : nullptr;
    return value ? atoi(value) : 0;
}

// The XML form ties arrays to a surface by its id: surface "body" finds its positions in
// SURFACE_body_POSITIONS. The result is null when there is no such array, which callers treat as
// an error or as a default depending on the array.
DMArray* SurfaceArray(const DMDatabase* database, const char* id, const char* what) {
    nString arrayId = nString::CreateFormatted("SURFACE_%s_%s", id, what);
    return database->GetArray(arrayId.Get());
}

// Reads count nodes of three floats into out, checking each vector's length when `shortText` is given.
void ReadVectors(const DMArray* array, int count, const char* keys[3], float* out, bool negate, const char* shortText,
                 const char* path, int surfaceIndex) {
    for (int v = 0; v < count; ++v) {
        const DMNode* node = array->GetNodeByIndex(v);
        float* n = out + v * 3;
        // A missing component reads as 0. Negation turns the whole vector round and so does not
        // affect the length test that follows.
        for (int k = 0; k < 3; ++k) n[k] = NodeFloat(node, keys[k], 0.0f) * (negate ? -1.0f : 1.0f);
        // Reports only; the short vector is kept as read. The limit just under 1 lets vectors pass
        // that lost a little length to rounding in the text.
        if (shortText && sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) < 0.999f)
            VQ_Log(1, "%s #%d too short in model '%s' surface %d", shortText, v, path, surfaceIndex);
    }
}

// Developer-mode check of a surface's weights. Weights pointing past the bones or vertices are
// reported here and dropped afterwards with every other bad reference.
void ValidateWeights(const ModelSurface* s, int boneCount) {
    std::vector<float> sums((size_t)s->vertex_count, 0.0f);
    for (int w = 0; w < s->weight_count; ++w) {
        const ModelVertexWeight& weight = s->weights[w];
        // A bad bone number does not end the check of this weight: its value still counts towards
        // the vertex's sum below.
        if (weight.bone >= boneCount)
            VQ_Popup(1, "Vertex weight #%d bone index out of bounds (%d not between 0 and %d)", w, weight.bone,
                     boneCount - 1);
        if (weight.vertex >= s->vertex_count) {
            VQ_Popup(1, "Vertex weight #%d vertex index out of bounds (%d not between 0 and %d)", w, weight.vertex,
                     s->vertex_count - 1);
            // Such a vertex has no place in sums, so adding the weight would write past the end.
            continue;
        }
        sums[weight.vertex] += weight.weight;
    }
    for (int v = 0; v < s->vertex_count; ++v) {
        // A vertex without weights has a sum of 0 and is reported too. A sum of 0.995 passes and
        // one of 0.98 does not.
        if (fabsf(sums[(size_t)v] - 1.0f) > 0.01f)
            VQ_Popup(1, "Combined weights (%g) for vertex %d don't equal 1.0", sums[(size_t)v], v);
    }
}

// One weight of 1 per vertex: bone 0 for skeletons of fewer than two bones, otherwise the nearest
// of bones 1 to n - 1 by bind position.
void GenerateWeights(ModelSurface* s, const Skeleton* skeleton) {
    // Replaces whatever weights the surface had. On failed allocation it is left with a null array
    // and a count of 0, which later loops over the weights handle as no weights.
    free(s->weights);
    s->weights =
        (ModelVertexWeight*)malloc(sizeof(ModelVertexWeight) * (size_t)(s->vertex_count > 0 ? s->vertex_count : 1));
    if (!s->weights) {
        s->weight_count = 0;
        return;
    }
    s->weight_count = s->vertex_count;
    const int bones = (int)skeleton->bones.size();
    for (int v = 0; v < s->vertex_count; ++v) {
        // Bone 0 remains the answer when there are fewer than two bones, when the surface has no
        // positions, or when no bone lies within the starting distance.
        int best = 0;
        if (bones >= 2 && s->positions) {
            float bestDistance = 10000000.0f;
            const float* p = s->positions + v * 3;
            for (int b = 1; b < bones; ++b) {
                // Elements 3, 7 and 11 of the row-major rest matrix are the bone's position. The
                // comparison needs both sides in the same units, so ConvertVersion scales the
                // surface before it calls this.
                const float* m = skeleton->bones[(size_t)b].rest;
                float dx = p[0] - m[3], dy = p[1] - m[7], dz = p[2] - m[11];
                float d = sqrtf(dx * dx + dy * dy + dz * dz);
                // Strictly less, so of two equally near bones the one with the lower number wins.
                if (d < bestDistance) {
                    bestDistance = d;
                    best = b;
                }
            }
        }
        s->weights[v].bone = (uint16_t)best;
        s->weights[v].vertex = (uint16_t)v;
        s->weights[v].weight = 1.0f;
    }
}

void ScalePositions(ModelSurface* s, float factor) {
    // The null test sits in the loop condition, so a surface without positions is passed over.
    // Three floats per vertex are scaled.
    for (int i = 0; s->positions && i < s->vertex_count * 3; ++i) s->positions[i] *= factor;
}

}  // namespace

// ---- XML form ----

namespace {

// Must run before the surfaces are read, because they look up their material by name in the model.
// A file without a MATERIALS array is accepted and gives a model without materials.
void ReadMaterials(Model* model, const DMDatabase* database, const char* path) {
    const DMArray* array = database->GetArray("MATERIALS");
    if (!array) return;
    const nString directory = PathGetDirectory(path);
    for (int i = 0; i < array->GetNumberOfNodes(); ++i) {
        const DMNode* node = array->GetNodeByIndex(i);
        if (!node) continue;
        // Looking the id up returns some other node when two nodes share it. This is reported, and
        // both materials are still added.
        if (array->GetNode(node->id) != node)
            VQ_Popup(1, "Model %s material #%d has not got unique id ('%s').", path, i, node->id ? node->id : "");
        ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
        material->name = node->id;
        // The model holds the material from here on, before its textures are loaded, so an early
        // end cannot lose it.
        model->materials.push_back(material);
        material->self_illuminated = HasSelfIlluminatedWord(node->GetValue("tags"));
        // The values of "texture" and "glow_texture" are passed on as written, while the values of
        // "_map" keys below are resolved against the model's directory. The keys ending in "_map"
        // come later, so one for the same slot is loaded last.
        if (const char* texture = node->GetValue("texture"))
            material->LoadTexture(ModelSurfaceMaterial::SLOT_DIFFUSE_MAP, texture);
        if (const char* glow = node->GetValue("glow_texture"))
            material->LoadTexture(ModelSurfaceMaterial::SLOT_GLOW_MAP, glow);
        for (int k = 0; k < node->pairs.Count(); ++k) {
            const char* key = node->pairs[k].key;
            size_t n = key ? strlen(key) : 0;
            // Compares the last four characters. The length test comes first because a shorter key
            // would make the pointer start before the text.
            if (n < 4 || strcmp(key + n - 4, "_map") != 0) continue;
            int slot = ModelSurfaceMaterial::FindSlot(key);
            // A key that names no usable slot is skipped here. The container reader refuses the
            // file on the same result, since its slot names were written by BuildContainer.
            if (slot < 1) continue;
            material->LoadTexture(slot, ResolveModelTexturePath(node->pairs[k].value, directory.Get()).Get());
        }
    }
}

// The skeleton of the file. False (after its report) when the model must not load; gibDropped
// tells that a gib model's skeleton was dropped over a duplicate bone.
bool ReadSkeleton(Model* model, const DMDatabase* database, const char* path, bool legacy, bool* gibDropped) {
    // A file without a skeleton is valid, and the model's skeleton then stays null. Only a
    // skeleton without a name stops the load.
    const DMArray* array = database->GetArray("SKELETON");
    *gibDropped = false;
    if (!array) return true;
    const char* name = array->GetArrayValue("name");
    if (!name) {
        VQ_Popup(1,
                 "Model '%s' skeleton has no name. Each skeleton needs to be named for compatibility checks. Not "
                 "loading model at all.",
                 path);
        return false;
    }
    Skeleton* skeleton = new Skeleton(name);
    skeleton->bones.reserve((size_t)array->GetNumberOfNodes());
    // A gib model is recognised by its path alone: a file name beginning with "gib-" below some
    // directory.
    const bool gib = strstr(path, "/gib-") != nullptr;
    for (int i = 0; i < array->GetNumberOfNodes(); ++i) {
        const DMNode* node = array->GetNodeByIndex(i);
        if (!node) continue;
        // A missing id counts as an empty name, so a second bone without an id is treated as a
        // duplicate as well.
        if (skeleton->GetBoneIndex(node->id ? node->id : "") >= 0) {
            // The loop goes on after this so that further duplicates are reported too. The
            // skeleton is thrown away after the last node.
            if (gib) *gibDropped = true;
            VQ_Popup(1, "Model '%s' skeleton has multiple bones with same id. %s.", path,
                     gib ? "Ignoring skeleton." : "Ignoring bone.");
            continue;
        }
        float m[16];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                char key[8];
                // Keys count rows and columns from 1, while the array is row-major from 0: "m12"
                // is row 1, column 2 and goes to m[1]; the x, y and z positions come from "m14",
                // "m24" and "m34".
                snprintf(key, sizeof key, "m%d%d", r + 1, c + 1);
                m[r * 4 + c] = NodeFloat(node, key, 0.0f);
            }
        }
        // Older files hold bone positions in smaller units and other axes. The position is scaled
        // by 60, with y and z negated, and the matrix is then turned: (1, 2, 3) is (60, -120,
        // -180) before the turn. The factor must equal the one ConvertVersion uses for the
        // surfaces, or bones and vertices drift apart.
        if (legacy) {
            m[3] *= 60.0f;
            m[7] *= -60.0f;
            m[11] *= -60.0f;
            float turned[16];
            MultiplyMatrix4x4(kLegacyBoneTurn, m, turned);
            memcpy(m, turned, sizeof m);
        }
        skeleton->AddBone(node->id ? node->id : "", node->GetValue("parent"), m);
    }
    // Not a failure: the model loads without a skeleton. The flag tells ReadSurface to leave the
    // weights out and LoadFromDatabase to save the result.
    if (*gibDropped) {
        delete skeleton;
        return true;
    }
    // Linked after the last bone is added, since a bone may name a parent whose node comes later
    // in the file.
    skeleton->LinkBones();
    model->skeleton = skeleton;
    return true;
}

// Fills the optional per-vertex arrays of a surface; arrays of the wrong size are reported and
// replaced by their defaults.
void ReadVertexArrays(ModelSurface* s, const DMDatabase* database, const char* path, const char* id, int index,
                      bool legacy, const DMArray* texcoords) {
    // Needs the surface allocated and its positions and indices filled in. Colours, normals and
    // texture coordinates are written into existing arrays, while tangents and bitangents get
    // theirs here when the file has them.
    const int count = s->vertex_count;
    const DMArray* colours = SurfaceArray(database, id, "COLORS");
    bool coloursRead = false;
    if (colours && colours->GetNumberOfNodes() == count) {
        for (int v = 0; v < count; ++v) {
            const DMNode* node = colours->GetNodeByIndex(v);
            uint8_t* bytes = (uint8_t*)&s->colours[v];
            // Bytes are stored as blue, green, red, alpha, which on a little-endian machine reads
            // as 0xAARRGGBB, the layout PackDrawColor makes. A missing channel is taken as 1.
            bytes[2] = (uint8_t)SkeletonMath_SaturateToInt(NodeFloat(node, "r", 1.0f));
            bytes[1] = (uint8_t)SkeletonMath_SaturateToInt(NodeFloat(node, "g", 1.0f));
            bytes[0] = (uint8_t)SkeletonMath_SaturateToInt(NodeFloat(node, "b", 1.0f));
            bytes[3] = (uint8_t)SkeletonMath_SaturateToInt(NodeFloat(node, "a", 1.0f));
        }
        coloursRead = true;
    } else if (colours) {
        VQ_Popup(1, "Model '%s' is SURFACE_%s_COLORS array size doesn't match vertex count (%d).", path, id,
                 colours->GetNumberOfNodes());
    }
    if (!coloursRead) {
        // White leaves the texture unchanged where vertex colour is multiplied in. Both a missing
        // and a wrong-sized array end here.
        for (int v = 0; v < count; ++v) s->colours[v] = 0xFFFFFFFFu;
    }

    const DMArray* normals = SurfaceArray(database, id, "NORMALS");
    if (normals && normals->GetNumberOfNodes() == count) {
        const DMNode* first = normals->GetNodeByIndex(0);
        static const char* kN[3] = {"nx", "ny", "nz"};
        static const char* kX[3] = {"x", "y", "z"};
        // Normals may be stored under nx, ny, nz or under x, y, z. The first node decides for the
        // whole array, so a file that mixed the two would read the odd nodes as zero vectors.
        bool named = first && first->GetValue("nx");
        // Normals from files without a version are negated as they are read. Those calculated
        // below are not, and neither are tangents and bitangents.
        ReadVectors(normals, count, named ? kN : kX, s->normals, legacy, "Normal", path, index);
    } else {
        if (normals)
            VQ_Popup(1, "Model '%s' is SURFACE_%s_NORMALS array size doesn't match vertex count (%d).", path, id,
                     normals->GetNumberOfNodes());
        // Runs on the positions and indices just read, which is why ReadSurface fills both before
        // calling this function.
        s->CalculateNormals();
    }

    // Cleared first, so that a missing or wrong-sized array leaves the coordinates at (0, 0).
    memset(s->texcoords, 0, sizeof(float) * 2 * (size_t)count);
    if (texcoords && texcoords->GetNumberOfNodes() == count) {
        for (int v = 0; v < count; ++v) {
            const DMNode* node = texcoords->GetNodeByIndex(v);
            s->texcoords[v * 2] = NodeFloat(node, "u", 0.0f);
            s->texcoords[v * 2 + 1] = NodeFloat(node, "v", 0.0f);
        }
    } else if (texcoords) {
        VQ_Popup(1, "Model '%s' is SURFACE_%s_TEXTURE_COORDINATES_0 array size doesn't match vertex count (%d).", path,
                 id, texcoords->GetNumberOfNodes());
    }

    static const char* kXYZ[3] = {"x", "y", "z"};
    struct Optional {
        const char* array;
        const char* shortText;
        // Points at the surface's own field, so that one loop can fill either array.
        float** out;
    } optional[2] = {{"TANGENTS", "Tangent", &s->tangents}, {"BITANGENTS", "Binormal", &s->bitangents}};
    for (const Optional& o : optional) {
        const DMArray* array = SurfaceArray(database, id, o.array);
        if (!array) continue;
        if (array->GetNumberOfNodes() != count) {
            VQ_Popup(1, "Model '%s' is SURFACE_%s_%s array size doesn't match vertex count (%d).", path, id, o.array,
                     array->GetNumberOfNodes());
            // The array stays null. Both writers leave out null arrays, so the surface is saved
            // without one.
            continue;
        }
        *o.out = (float*)malloc(sizeof(float) * 3 * (size_t)(count > 0 ? count : 1));
        if (*o.out) ReadVectors(array, count, kXYZ, *o.out, false, o.shortText, path, index);
    }
}

void ReadWeights(Model* model, ModelSurface* s, const DMDatabase* database, const char* path, const char* id) {
    const DMArray* array = SurfaceArray(database, id, "VERTEX_WEIGHTS");
    if (!array) return;
    // Weights name bones by number and mean nothing without a skeleton. The surface is kept and
    // drawn without them.
    if (!model->skeleton) {
        VQ_Print("Model '%s' has no skeleton but has vertex weights defined. Ignoring vertex weights.", path);
        return;
    }
    const int count = array->GetNumberOfNodes();
    s->weights = (ModelVertexWeight*)malloc(sizeof(ModelVertexWeight) * (size_t)(count > 0 ? count : 1));
    if (!s->weights) return;
    // Set only once the array exists, so that the count does not promise weights that were not
    // allocated.
    s->weight_count = count;
    for (int w = 0; w < count; ++w) {
        const DMNode* node = array->GetNodeByIndex(w);
        s->weights[w].bone = (uint16_t)NodeInt(node, "bi");
        s->weights[w].vertex = (uint16_t)NodeInt(node, "vi");
        s->weights[w].weight = NodeFloat(node, "w", 0.0f);
    }
    if (VQ_IsDeveloperModeEnabled()) ValidateWeights(s, (int)model->skeleton->bones.size());
}

// Reads one surface node; false (after its report) when the model must not load.
bool ReadSurface(Model* model, const DMDatabase* database, const char* path, const DMNode* node, int index, bool legacy,
                 bool gibDropped) {
    // The surface joins the model at once, so when a later step returns false it is reached by the
    // FreeData call in LoadFromDatabase.
    ModelSurface* s = new ModelSurface(model);
    model->surfaces.push_back(s);
    const char* id = node->id ? node->id : "";
    s->name = id;
    s->material = model->FindMaterial(node->GetValue("material"));
    const char* primitive = node->GetValue("primitive_format");
    // A surface that does not name its primitive format is taken as triangles.
    if (primitive && strcmp(primitive, "TRIANGLES") != 0) {
        VQ_Popup(1, "Model '%s' surface #%d is primitive_format is not TRIANGLES. '%s' is not supported.", path, index,
                 primitive);
        return false;
    }
    const DMArray* texcoords = SurfaceArray(database, id, "TEXTURE_COORDINATES_0");
    // Looks for coordinates stored under another number, to give a clearer report. The surface
    // still loads, with its coordinates at (0, 0), and the first set found ends the search.
    if (!texcoords) {
        for (int k = 1; k <= 8; ++k) {
            nString other = nString::CreateFormatted("SURFACE_%s_TEXTURE_COORDINATES_%d", id, k);
            if (!database->GetArray(other.Get())) continue;
            nString base = nString::CreateFormatted("SURFACE_%s_TEXTURE_COORDINATES", id);
            VQ_Popup(1, "Model '%s' hasn't got %s_0 defined byt has %s_%d. Fix xml.", path, base.Get(), base.Get(), k);
            break;
        }
    }
    const DMArray* positions = SurfaceArray(database, id, "POSITIONS");
    const DMArray* indices = SurfaceArray(database, id, "INDICES");
    if (!positions) {
        VQ_Popup(1, "Model '%s' is missing SURFACE_%s_POSITIONS array.", path, id);
        return false;
    }
    if (!indices) {
        VQ_Popup(1, "Model '%s' is missing SURFACE_%s_INDICES array.", path, id);
        return false;
    }
    // The array sizes come from the node counts of the two arrays, so every write below stays
    // within them. A refused allocation ends the load.
    if (!s->Allocate(positions->GetNumberOfNodes(), indices->GetNumberOfNodes())) return false;
    for (int v = 0; v < s->vertex_count; ++v) {
        const DMNode* p = positions->GetNodeByIndex(v);
        s->positions[v * 3] = NodeFloat(p, "x", 0.0f);
        s->positions[v * 3 + 1] = NodeFloat(p, "y", 0.0f);
        s->positions[v * 3 + 2] = NodeFloat(p, "z", 0.0f);
    }
    for (int i = 0; i < s->index_count; ++i) {
        // A missing node or a node without "i" reads as index 0.
        const char* text = indices->GetNodeByIndex(i) ? indices->GetNodeByIndex(i)->GetValue("i") : nullptr;
        const long long value = text ? strtoll(text, nullptr, 10) : 0;
        // Checked before the cut to 16 bits: 65,536 would become vertex 0.
        if (value < 0 || value > 65535) {
            VQ_Popup(1, "Model %s Index #%d = %lld out of range (%d vertices).", path, i, value, s->vertex_count);
            VQ_Popup(1, kFailedToRead, path);
            return false;
        }
        s->indices[i] = (uint16_t)value;
        // An index of 70 in a surface of 50 vertices fits 16 bits, so it is kept for now and
        // reported. DropInvalidReferences removes such triangles once the surfaces are read; until
        // then, code that follows indices must expect them.
        if (value >= s->vertex_count)
            VQ_Popup(1, "Model %s Index #%d = %d out of range (%d vertices).", path, i, (int)value, s->vertex_count);
    }
    ReadVertexArrays(s, database, path, id, index, legacy, texcoords);
    // The weights of a dropped gib skeleton would refer to bones that are gone, and reading them
    // would report a missing skeleton per surface.
    if (!gibDropped) ReadWeights(model, s, database, path, id);
    return true;
}

// A skinned model whose every weight binds to bone 0 with weight 1 is drawn rigidly.
void DropRigidWeights(Model* model) {
    if (!model->skeleton) return;
    for (ModelSurface* s : model->surfaces) {
        for (int w = 0; w < s->weight_count; ++w) {
            // One weight that differs keeps the weights of the whole model, so nothing is freed
            // until every surface has passed. The negated comparison also stops on a weight that
            // is not a number, which a plain "greater than" would let through.
            if (s->weights[w].bone != 0 || !(fabsf(s->weights[w].weight - 1.0f) <= 0.000001f)) return;
        }
    }
    for (ModelSurface* s : model->surfaces) {
        free(s->weights);
        s->weights = nullptr;
        s->weight_count = 0;
    }
}

// Brings vertices of older files to the present axes and scale. No version means the oldest form,
// "0.9.1-grim" has its own conversion, and other versions pass through unchanged.
void ConvertVersion(Model* model, bool legacy, bool grim) {
    if (legacy) {
        bool anyWeights = false;
        for (ModelSurface* s : model->surfaces) {
            s->Transform(kSurfaceTurn);
            ScalePositions(s, 60.0f);
            anyWeights = anyWeights || s->weight_count > 0;
        }
        // Decided for the model as a whole: one surface with weights is enough to leave the others
        // without. It is a second loop because the search for the nearest bone needs positions
        // already turned and scaled.
        if (model->skeleton && !anyWeights) {
            for (ModelSurface* s : model->surfaces) GenerateWeights(s, model->skeleton);
        }
    } else if (grim) {
        for (ModelSurface* s : model->surfaces) {
            // The order matters: turn, mirror, scale. The position (1, 2, 3) goes to (-3, -1, 2),
            // then (-3, -1, -2), and ends as (-120, -40, -80).
            s->Transform(kSurfaceTurn);
            s->Transform(kMirrorZ);
            ScalePositions(s, 40.0f);
        }
    }
}

}  // namespace

bool Model::LoadFromDatabase(const char* path) {
    // Read into a database of its own: it is dropped right after the read, and another entry (the
    // container name of the same model) may be reading the same file at the same time.
    DMDatabase database;
    // Without a path the database stays empty, and the load ends at the missing SURFACES array.
    if (path) database.Load(path);
    return LoadFromDatabase(path, &database);
}

// Reads in the order the parts depend on each other: materials, skeleton, surfaces. It then
// converts old versions, drops bad references, optimises, measures and sorts. A missing skeleton
// name or a bad surface frees the whole model rather than leaving half of it.
bool Model::LoadFromDatabase(const char* path, const DMDatabase* database) {
    const uint32_t start = VQ_GetTime();
    if (!path) path = "";
    const char* version = database->GetValue("INFO", "format", "version");
    const bool legacy = version == nullptr;
    const bool grim = version && strcmp(version, "0.9.1-grim") == 0;
    ReadMaterials(this, database, path);
    const DMArray* surfaceArray = database->GetArray("SURFACES");
    if (!surfaceArray) {
        VQ_Popup(1, "Model '%s' is missing SURFACES array.", path);
        return false;
    }
    // The read cleans and merges vertices, which costs more the more there are: a model past the
    // vertices 16-bit indices reach is refused before any of it is read.
    long long vertices = 0;
    // Adds up the node counts of the position arrays without reading a position. A surface without
    // that array adds nothing here and is refused later by ReadSurface.
    for (int i = 0; i < surfaceArray->GetNumberOfNodes(); ++i) {
        const DMNode* node = surfaceArray->GetNodeByIndex(i);
        const DMArray* positions = node ? SurfaceArray(database, node->id ? node->id : "", "POSITIONS") : nullptr;
        vertices += positions ? positions->GetNumberOfNodes() : 0;
    }
    // The limit holds for the sum, not for a single surface: two surfaces of 40,000 vertices make
    // 80,000 and are refused, though either alone would pass.
    if (vertices > kMaxXmlVertices) {
        VQ_Popup(1, "Model '%s' has %lld vertices; a model read from XML holds at most %d.", path, vertices,
                 kMaxXmlVertices);
        VQ_Popup(1, kFailedToRead, path);
        return false;
    }
    bool gibDropped = false;
    // Before the surfaces, because ReadWeights needs to know whether there is a skeleton and
    // ReadSurface whether one was dropped.
    if (!ReadSkeleton(this, database, path, legacy, &gibDropped)) {
        FreeData();
        return false;
    }
    for (int i = 0; i < surfaceArray->GetNumberOfNodes(); ++i) {
        const DMNode* node = surfaceArray->GetNodeByIndex(i);
        if (node && !ReadSurface(this, database, path, node, i, legacy, gibDropped)) {
            FreeData();
            return false;
        }
    }
    // Must come before the conversion. The weights generated there for a one-bone skeleton all
    // bind to bone 0 with weight 1, and this step would take them away again.
    DropRigidWeights(this);
    ConvertVersion(this, legacy, grim);
    const int boneCount = skeleton ? (int)skeleton->bones.size() : 0;
    // Follows the conversion so that generated weights are checked too, and comes before the
    // optimisation so that it meets no index past the vertices. Without a skeleton the bone count
    // is 0.
    for (ModelSurface* s : surfaces) s->DropInvalidReferences(boneCount);
    OptimizeSurfaces();
    // Measured after conversion and optimisation, as both can change the vertices. The sphere is
    // needed for the sort below.
    CalculateBounds();
    // A point far off along negative z, 100 radii from the centre: a centre of (0, 0, 10) and a
    // radius of 5 give (0, 0, -490).
    const float point[3] = {sphere_centre[0], sphere_centre[1], sphere_centre[2] - 100.0f * sphere_radius};
    for (ModelSurface* s : surfaces) {
        // Surfaces without a material are sorted too. Transparent ones keep the triangle order
        // they have.
        if (!s->material || !s->material->transparent) s->SortTriangles(point);
    }
    RefreshSimpleVertices();
    ResolveMaterialEffects();
    // Writes the model without its skeleton and weights. It comes last so that the saved file
    // holds the converted and cleaned model.
    if (gibDropped) Save(ModelFileBeside(path, path).Get());
    VQ_Print("Loaded model '%s' with %d surfaces in %d msecs.", path, (int)surfaces.size(),
             (int)(VQ_GetTime() - start));
    return true;
}

// ---- container form ----

namespace {

struct ByteWriter {
    std::vector<uint8_t> bytes;
    // Lowest byte first whatever the machine, so 0x01020304 is stored as 04 03 02 01. The numbers
    // in the INFO, MATERIALS, SKELETON and SURFACES segments all pass through here.
    void U32(uint32_t v) {
        for (int k = 0; k < 4; ++k) bytes.push_back((uint8_t)(v >> (8 * k)));
    }
    // Stores the exact bits, so a bone matrix comes back unchanged, unlike in the XML form, which
    // rounds to five decimals.
    void F32(float f) {
        uint32_t bits;
        memcpy(&bits, &f, sizeof bits);
        U32(bits);
    }
    // Text ends with a zero byte: "AB" takes three bytes. Null is written like an empty text, as a
    // single zero, so the reader stays in step.
    void Text(const char* text) {
        if (text) bytes.insert(bytes.end(), text, text + strlen(text));
        bytes.push_back(0);
    }
};

// Element sizes of the per-surface segments.
struct SurfaceSegment {
    const char* what;
    size_t element;
};
// The names form part of the segment names and the sizes are bytes per element: 2 for an index, 12
// for three floats, 8 for u and v, 8 for a weight. Writer and reader share this table, so a change
// here alters the file format.
const SurfaceSegment kIndices = {"INDICES", 2}, kPositions = {"POSITIONS", 12}, kNormals = {"NORMALS", 12},
                     kColours = {"COLORS", 4}, kTexcoords = {"TEXTURE_COORDINATES_0", 8}, kTangents = {"TANGENTS", 12},
                     kBitangents = {"BITANGENTS", 12}, kWeights = {"VERTEX_WEIGHTS", 8};

// Containers number the surfaces, as in SURFACE_2_NORMALS, where the XML form uses the surface's
// id. Surfaces that share a name therefore keep separate arrays.
ContainerSegment* FindSurfaceSegment(const ContainerFile& container, int surface, const SurfaceSegment& kind) {
    nString name = nString::CreateFormatted("SURFACE_%d_%s", surface, kind.what);
    return container.GetSegment(name.Get());
}

// Takes the segment's bytes over as a surface array when its size is exactly count elements.
// A missing segment leaves the array absent and is no failure.
bool TakeSegment(const ContainerFile& container, int surface, const SurfaceSegment& kind, int count, void** out) {
    ContainerSegment* segment = FindSurfaceSegment(container, surface, kind);
    if (!segment) return true;
    // The product is made in 64 bits, so a large count cannot wrap round to a matching size. The
    // segment must own its bytes because the surface takes over that ownership.
    if ((uint64_t)segment->data_size != (uint64_t)count * kind.element || !segment->owns_data) return false;
    free(*out);
    *out = (void*)segment->data;
    // The segment gives its bytes up, so closing the container does not free memory the surface
    // now uses.
    segment->data = nullptr;
    segment->owns_data = 0;
    return true;
}

bool ReadContainerMaterials(Model* model, const ContainerSegment* segment, const char* path) {
    SegmentReader in(segment->data, segment->data_size);
    uint32_t count = in.ReadU32();
    // A material takes at least its two zero bytes and its texture count.
    if (!in.ok || (uint64_t)count * 6 > in.Left()) return false;
    const nString directory = PathGetDirectory(path);
    for (uint32_t i = 0; i < count; ++i) {
        ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
        // Added before its fields are read, so that a material cut short by a failed read still
        // belongs to the model.
        model->materials.push_back(material);
        material->name = in.ReadText();
        material->self_illuminated = HasSelfIlluminatedWord(in.ReadText().Get());
        uint32_t textures = in.ReadU32();
        // A texture takes at least the two zero bytes that end its slot and bitmap names. A count
        // the remaining bytes cannot hold is refused before the loop starts.
        if (!in.ok || (uint64_t)textures * 2 > in.Left()) return false;
        for (uint32_t t = 0; t < textures; ++t) {
            nString slotName = in.ReadText();
            nString bitmap = in.ReadText();
            int slot = ModelSurfaceMaterial::FindSlot(slotName.Get());
            if (!in.ok || slot < 1) return false;
            material->LoadTexture(slot, ResolveModelTexturePath(bitmap.Get(), directory.Get()).Get());
        }
    }
    return in.ok;
}

bool ReadContainerSkeleton(Model* model, const ContainerSegment* segment) {
    SegmentReader in(segment->data, segment->data_size);
    nString name = in.ReadText();
    uint32_t count = in.ReadU32();
    // A bone takes at least 66 bytes: two zero bytes for its names and sixteen floats of four
    // bytes. The test comes before the reserve, so a damaged count cannot ask for a huge block of
    // memory.
    if (!in.ok || (uint64_t)count * 66 > in.Left()) return false;
    model->skeleton = new Skeleton(name.Get());
    model->skeleton->bones.reserve(count);
    for (uint32_t b = 0; b < count; ++b) {
        nString bone = in.ReadText();
        nString parent = in.ReadText();
        float m[16];
        for (float& f : m) f = in.ReadF32();
        // Tested before the bone is added, so that a matrix cut off by the end of the segment does
        // not enter the skeleton.
        if (!in.ok) return false;
        model->skeleton->AddBone(bone.Get(), parent.Get(), m);
    }
    model->skeleton->LinkBones();
    return true;
}

bool ReadContainerSurfaces(Model* model, const ContainerFile& container, const ContainerSegment* segment) {
    SegmentReader in(segment->data, segment->data_size);
    uint32_t count = in.ReadU32();
    // A surface takes at least 14 bytes: two zero bytes for its names and three counts of four
    // bytes.
    if (!in.ok || (uint64_t)count * 14 > in.Left()) return false;
    for (uint32_t i = 0; i < count; ++i) {
        ModelSurface* s = new ModelSurface(model);
        model->surfaces.push_back(s);
        s->name = in.ReadText();
        s->material = model->FindMaterial(in.ReadText().Get());
        // The casts turn counts above 2,147,483,647 negative, and the tests for less than zero
        // below then refuse them.
        int32_t vertices = (int32_t)in.ReadU32(), indices = (int32_t)in.ReadU32(), weights = (int32_t)in.ReadU32();
        // 16-bit indices reach 65,536 vertices at most; triangles come in threes.
        if (!in.ok || vertices < 0 || vertices > 65535 || indices < 0 || indices % 3 != 0 || weights < 0) return false;
        s->vertex_count = vertices;
        s->index_count = indices;
        s->weight_count = weights;
        // Allocated but not filled. LoadFromContainer calls RefreshSimpleVertices after the
        // surfaces are checked. The size is at least one element because malloc of 0 may return
        // null.
        s->simple_vertices =
            (ModelSimpleVertex*)malloc(sizeof(ModelSimpleVertex) * (size_t)(vertices > 0 ? vertices : 1));
        if (!s->simple_vertices) return false;
        const int index = (int)i;
        // Positions without indices mark an incomplete file. A surface that has neither is let
        // through as an empty one.
        if (!FindSurfaceSegment(container, index, kIndices) && FindSurfaceSegment(container, index, kPositions))
            return false;
        // Stops at the first array whose size does not fit its count. Arrays already taken belong
        // to the surface by then and stay with it.
        bool ok = TakeSegment(container, index, kIndices, indices, (void**)&s->indices) &&
                  TakeSegment(container, index, kPositions, vertices, (void**)&s->positions) &&
                  TakeSegment(container, index, kNormals, vertices, (void**)&s->normals) &&
                  TakeSegment(container, index, kColours, vertices, (void**)&s->colours) &&
                  TakeSegment(container, index, kTexcoords, vertices, (void**)&s->texcoords) &&
                  TakeSegment(container, index, kTangents, vertices, (void**)&s->tangents) &&
                  TakeSegment(container, index, kBitangents, vertices, (void**)&s->bitangents) &&
                  TakeSegment(container, index, kWeights, weights, (void**)&s->weights);
        if (!ok) return false;
        // An absent segment is no failure, but the count from the table must not stand without an
        // array behind it. The weights are treated alike.
        if (!s->indices) s->index_count = 0;
        if (!s->weights) s->weight_count = 0;
        // The usual case for files from BuildContainer, which writes no colours. The surface gets
        // white, as in the XML form.
        if (!s->colours) {
            s->colours = (uint32_t*)malloc(sizeof(uint32_t) * (size_t)(vertices > 0 ? vertices : 1));
            if (!s->colours) return false;
            for (int v = 0; v < vertices; ++v) s->colours[v] = 0xFFFFFFFFu;
        }
    }
    return true;
}

}  // namespace

// Takes the arrays over as stored, with no conversion, optimisation or sorting, so a container
// must hold a model that has been through those steps. References are still checked, as the file
// could be damaged.
bool Model::LoadFromContainer(const char* path) {
    const uint32_t start = VQ_GetTime();
    ContainerFile container;
    if (!path || !container.Read(path)) return false;
    ContainerSegment* info = container.GetSegment("INFO");
    ContainerSegment* materialSegment = container.GetSegment("MATERIALS");
    ContainerSegment* surfaceSegment = container.GetSegment("SURFACES");
    // These three must be present even for an empty model. A skeleton is optional and is looked up
    // further down.
    bool ok = info && materialSegment && surfaceSegment;
    if (ok) {
        SegmentReader in(info->data, info->data_size);
        // The INFO segment starts with the word VERSION and then a number. An empty segment is
        // refused before anything is read from it.
        ok = in.Left() > 0 && in.ReadText() == "VERSION";
        uint32_t version = in.ReadU32();
        if (ok && in.ok && version != 2) {
            VQ_Popup(1, "Unexpected model container version number (%d instead of expected %d) in '%s'.", (int)version,
                     2, path);
        }
        ok = ok && in.ok && version == 2;
    }
    // From here a failure skips the remaining steps. Materials come first because the surfaces
    // find theirs by name.
    ok = ok && ReadContainerMaterials(this, materialSegment, path);
    ContainerSegment* skeletonSegment = ok ? container.GetSegment("SKELETON") : nullptr;
    ok = ok && (!skeletonSegment || ReadContainerSkeleton(this, skeletonSegment));
    ok = ok && ReadContainerSurfaces(this, container, surfaceSegment);
    if (!ok) {
        VQ_Popup(1, kFailedToRead, path);
        return false;
    }
    const int boneCount = skeleton ? (int)skeleton->bones.size() : 0;
    for (size_t i = 0; i < surfaces.size(); ++i) {
        // Needs the finished skeleton, as weights are measured against its bone count. The number
        // dropped is reported per surface, and the model still loads.
        int dropped = surfaces[i]->DropInvalidReferences(boneCount);
        if (dropped > 0)
            VQ_Popup(1,
                     "Model '%s' surface #%d: %d triangles or vertex weights point past the vertices or bones and are "
                     "dropped.",
                     path, (int)i, dropped);
    }
    // Bounds are not stored in the container, so they are calculated again from the positions.
    CalculateBounds();
    RefreshSimpleVertices();
    container.Close();
    ResolveMaterialEffects();
    VQ_Print("Model Container '%s' loaded in %d msecs.", path, (int)(VQ_GetTime() - start));
    return true;
}

// Writes the tables of names and counts first, then one segment per existing array. What is
// written here must match the ReadContainer functions field by field, since the format carries no
// field names.
bool Model::BuildContainer(const char* path) const {
    ContainerFile container;
    ByteWriter info;
    info.Text("VERSION");
    info.U32(2);
    container.AddSegment("INFO", info.bytes.data(), (uint32_t)info.bytes.size(), 1);
    // Materials and surfaces are written even when there are none, so that the container reads back.
    ByteWriter materialBytes;
    materialBytes.U32((uint32_t)materials.size());
    for (const ModelSurfaceMaterial* material : materials) {
        materialBytes.Text(material->name.Get());
        materialBytes.Text(material->self_illuminated ? "SELF_ILLUMINATED" : "");
        // The count comes before the textures in the file, so the slots are gone through twice.
        // Both loops must use the same test, or the reader loses its place.
        uint32_t used = 0;
        for (const auto& slot : material->textures) used += slot.bitmap ? 1 : 0;
        materialBytes.U32(used);
        for (int slot = 0; slot < ModelSurfaceMaterial::SLOT_COUNT; ++slot) {
            const vq_bitmap_t* bitmap = material->textures[slot].bitmap;
            if (!bitmap) continue;
            materialBytes.Text(ModelSurfaceMaterial::GetSlotName(slot));
            materialBytes.Text(bitmap->name ? bitmap->name : "");
        }
    }
    container.AddSegment("MATERIALS", materialBytes.bytes.data(), (uint32_t)materialBytes.bytes.size(), 1);
    ByteWriter surfaceBytes;
    surfaceBytes.U32((uint32_t)surfaces.size());
    for (const ModelSurface* s : surfaces) {
        surfaceBytes.Text(s->name.Get());
        // A surface without a material stores an empty name, which keeps the three counts in their
        // place.
        surfaceBytes.Text(s->material ? s->material->name.Get() : "");
        surfaceBytes.U32((uint32_t)s->vertex_count);
        surfaceBytes.U32((uint32_t)s->index_count);
        surfaceBytes.U32((uint32_t)s->weight_count);
    }
    container.AddSegment("SURFACES", surfaceBytes.bytes.data(), (uint32_t)surfaceBytes.bytes.size(), 1);
    // No segment at all stands for no skeleton, and the reader then leaves the model's skeleton
    // null.
    if (skeleton) {
        ByteWriter bones;
        bones.Text(skeleton->name.Get());
        bones.U32((uint32_t)skeleton->bones.size());
        for (const SkeletonBone& bone : skeleton->bones) {
            bones.Text(bone.name.Get());
            bones.Text(bone.parent_name.Get());
            for (float f : bone.rest) bones.F32(f);
        }
        container.AddSegment("SKELETON", bones.bytes.data(), (uint32_t)bones.bytes.size(), 1);
    }
    for (size_t i = 0; i < surfaces.size(); ++i) {
        const ModelSurface* s = surfaces[i];
        const size_t v = (size_t)s->vertex_count;
        // Pairs an array with its segment name and element count. Colours and simple vertices are
        // left out: the loader sets the first to white and rebuilds the second from the surface.
        struct Array {
            const SurfaceSegment& kind;
            const void* data;
            size_t count;
        } arrays[] = {{kIndices, s->indices, (size_t)s->index_count},
                      {kPositions, s->positions, v},
                      {kNormals, s->normals, v},
                      {kTexcoords, s->texcoords, v},
                      {kTangents, s->tangents, v},
                      {kBitangents, s->bitangents, v},
                      {kWeights, s->weights, (size_t)s->weight_count}};
        for (const Array& a : arrays) {
            // Leaving the segment out is how the format says that an array is absent; TakeSegment
            // accepts that.
            if (!a.data) continue;
            nString name = nString::CreateFormatted("SURFACE_%d_%s", (int)i, a.kind.what);
            // The size must equal count times element size exactly, or TakeSegment refuses it on
            // reading: 100 vertices give 1,200 bytes of positions.
            container.AddSegment(name.Get(), a.data, (uint32_t)(a.count * a.kind.element), 0);
        }
    }
    bool ok = container.Write(path) != 0;
    container.Close();
    return ok;
}

// ---- writing the XML form ----

namespace {

void AppendEscaped(TextBuffer* out, const char* text) { XML_AppendEscapedValue(out, text, VQ_XML_ESCAPE_GAME); }

// With a surface the name becomes SURFACE_, the surface's id and the kind of array, which is what
// SurfaceArray looks for. The surface id is escaped because it is free text from the model.
void OpenArray(TextBuffer* out, const char* id, const char* surface = nullptr) {
    FormatAppend(out, " <array id=\"");
    if (surface) {
        FormatAppend(out, "SURFACE_");
        AppendEscaped(out, surface);
        FormatAppend(out, "_%s", id);
    } else {
        AppendEscaped(out, id);
    }
    FormatAppend(out, "\">\n");
}

void CloseArray(TextBuffer* out) { FormatAppend(out, " </array>\n\n"); }

void WriteVectors(TextBuffer* out, const char* surface, const char* what, const float* data, int count) {
    // An absent or empty array leaves no element in the file. For normals, the loader then
    // calculates them.
    if (!data || count <= 0) return;
    OpenArray(out, what, surface);
    // %g keeps six significant digits, so 123.4567 is written as 123.457. Saving and loading again
    // can move a vertex slightly.
    for (int v = 0; v < count; ++v)
        FormatAppend(out, "  <node x=\"%g\" y=\"%g\" z=\"%g\" />\n", data[v * 3], data[v * 3 + 1], data[v * 3 + 2]);
    CloseArray(out);
}

// Writes arrays under the names and keys that LoadFromDatabase looks for. Vertex colours are not
// among them, so a saved model comes back white.
void BuildXml(const Model* model, TextBuffer* out) {
    FormatAppend(out, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\n");
    OpenArray(out, "INFO");
    // The version must be present and differ from "0.9.1-grim", because the data in memory is
    // already converted. Without it the loader would turn and scale the model a second time.
    FormatAppend(out, "  <node id=\"format\" version=\"%s\" />\n", "0.9.2");
    FormatAppend(out, "  <node id=\"coordinate_system\" left=\"-x\" up=\"-y\" forward=\"+z\" />\n");
    CloseArray(out);
    OpenArray(out, "MATERIALS");
    for (const ModelSurfaceMaterial* material : model->materials) {
        FormatAppend(out, "  <node id=\"");
        AppendEscaped(out, material->name.Get());
        FormatAppend(out, "\" \n");
        for (int slot = 0; slot < ModelSurfaceMaterial::SLOT_COUNT; ++slot) {
            const vq_bitmap_t* bitmap = material->textures[slot].bitmap;
            if (!bitmap) continue;
            FormatAppend(out, "   %s=\"", ModelSurfaceMaterial::GetSlotName(slot));
            AppendEscaped(out, bitmap->name);
            FormatAppend(out, "\" \n");
        }
        // Read back through HasSelfIlluminatedWord. The other words a material's tags may have had
        // are not kept in the model and are not written.
        if (material->self_illuminated) FormatAppend(out, "   tags=\"%s\" \n", "SELF_ILLUMINATED");
        FormatAppend(out, "  />\n");
    }
    CloseArray(out);
    if (model->skeleton) {
        FormatAppend(out, " <array id=\"SKELETON\" name=\"");
        AppendEscaped(out, model->skeleton->name.Get());
        FormatAppend(out, "\">\n");
        for (const SkeletonBone& bone : model->skeleton->bones) {
            FormatAppend(out, "  <node id=\"");
            AppendEscaped(out, bone.name.Get());
            FormatAppend(out, "\" ");
            // A root bone has no parent attribute, and the loader then finds no value for it.
            if (!bone.parent_name.IsEmpty()) {
                FormatAppend(out, "parent=\"");
                AppendEscaped(out, bone.parent_name.Get());
                FormatAppend(out, "\" ");
            }
            FormatAppend(out, "\n");
            for (int r = 0; r < 4; ++r) {
                FormatAppend(out, "   ");
                // Keys count from 1, as ReadSkeleton expects: rest[6] is row 2, column 3 and is
                // written as m23. Values are rounded to five decimals, so 0.000001 becomes
                // 0.00000.
                for (int c = 0; c < 4; ++c) FormatAppend(out, "m%d%d=\"%.5f\" ", r + 1, c + 1, bone.rest[r * 4 + c]);
                FormatAppend(out, "\n");
            }
            FormatAppend(out, "  />\n");
        }
        CloseArray(out);
    }
    OpenArray(out, "SURFACES");
    for (const ModelSurface* s : model->surfaces) {
        FormatAppend(out, "  <node id=\"");
        AppendEscaped(out, s->name.Get());
        FormatAppend(out, "\" primitive_format=\"TRIANGLES\" material=\"");
        AppendEscaped(out, s->material ? s->material->name.Get() : "");
        FormatAppend(out, "\" />\n");
    }
    CloseArray(out);
    for (const ModelSurface* s : model->surfaces) {
        // The arrays are tied to the surface by this name alone, so surfaces need different names
        // for their arrays to stay apart in the XML form.
        const char* id = s->name.Get();
        WriteVectors(out, id, "POSITIONS", s->positions, s->vertex_count);
        WriteVectors(out, id, "NORMALS", s->normals, s->vertex_count);
        if (s->texcoords && s->vertex_count > 0) {
            OpenArray(out, "TEXTURE_COORDINATES_0", id);
            for (int v = 0; v < s->vertex_count; ++v)
                FormatAppend(out, "  <node u=\"%g\" v=\"%g\" />\n", s->texcoords[v * 2], s->texcoords[v * 2 + 1]);
            CloseArray(out);
        }
        WriteVectors(out, id, "TANGENTS", s->tangents, s->vertex_count);
        WriteVectors(out, id, "BITANGENTS", s->bitangents, s->vertex_count);
        // Written even when there are no indices, because ReadSurface refuses a surface whose
        // INDICES array is missing.
        OpenArray(out, "INDICES", id);
        for (int i = 0; i < s->index_count; ++i) FormatAppend(out, "  <node i=\"%d\" />\n", s->indices[i]);
        CloseArray(out);
        // No array is written for a surface without weights, which the loader accepts.
        if (s->weights && s->weight_count > 0) {
            OpenArray(out, "VERTEX_WEIGHTS", id);
            for (int w = 0; w < s->weight_count; ++w)
                FormatAppend(out, "  <node vi=\"%d\" bi=\"%d\" w=\"%g\" />\n", s->weights[w].vertex, s->weights[w].bone,
                             s->weights[w].weight);
            CloseArray(out);
        }
    }
    FormatAppend(out, "</root>\n");
}

}  // namespace

bool Model::Save(const char* path) const {
    if (!path) return false;
    size_t n = strlen(path);
    // The ending of the path chooses the form: ".model" gives the container and anything else the
    // XML. The length test keeps the comparison from starting before the path. Case matters here.
    if (n >= 6 && strcmp(path + n - 6, ".model") == 0) return BuildContainer(path);
    TextBuffer text;
    BuildXml(this, &text);
    // Written whole to a temporary file and renamed over the old one when closed.
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
    if (!file) return false;
    uint32_t written = text.length > 0 ? VQ_FileSystem_WriteFile(text.data, (uint32_t)text.length, file) : 0;
    // A short write is thrown away, so the old file stays as it was instead of being replaced by
    // half a model.
    if (written != (uint32_t)text.length) {
        VQFileSystem::DiscardFile(file);
        return false;
    }
    // The new file takes the old one's place at the close, so a failed close is a failed save and
    // must be passed on.
    return VQFileSystem::CloseFileChecked(file) != 0;
}
