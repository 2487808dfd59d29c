// Reading an asset description: a data-manager XML file (root, arrays, nodes) read with the
// engine's XML reader, keeping the line of every array and node for messages.
//
//   INFO       node "model": name, folder (under res://)
//   MATERIALS  one node per material: texture KIND or png FILE, size, seed, color; glow KIND,
//              glow_color; tags
//   PARTS      one node per part: shape (box, bevel, cylinder, capsule, plank, obj), size "x,y,z",
//              segments, bevel, uv, at "x,y,z", rotate "x,y,z" (degrees), material, file (obj)
//   SKELETON   array attribute name; one node per bone: parent, head "x,y,z", tail "x,y,z"
//   SKINNING   one node per part: bone, blend (width of the joint blend)
//   CLIPS      one node per clip: fps, frames, loop; keys from the array "CLIP_<id>" (nodes:
//              bone, t seconds, rotate Euler degrees, move, scale), or gait (forward, back, left,
//              right) with stride, lift, sway, cycle
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>

#include "ModelRig.h"
#include "data/XMLReader.h"

namespace vqmodel {

namespace {

// The id is kept apart from the other attributes, which stay in document order; the line goes into
// error messages.
struct SourceNode {
    int line = 0;
    std::string id;
    std::vector<std::pair<std::string, std::string>> pairs;
    // Returns null when the attribute is absent and a pointer to an empty string when it is
    // present but empty, so callers can tell the two apart. If a key occurs twice, the first one
    // wins. The pointer leads into pairs and lasts as long as the node is neither changed nor
    // moved.
    const std::string* Get(const char* key) const {
        for (const auto& p : pairs)
            if (p.first == key) return &p.second;
        return nullptr;
    }
};

// The nodes keep their document order, and later steps depend on it: bones are numbered by it, and
// the keys of a bone must come in rising time.
struct SourceArray {
    int line = 0;
    std::string id;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<SourceNode> nodes;
};

// The engine's reader, with the line of the element it handed out last.
class LineReader : public XMLReader {
public:
    int LineOfLastBlock() const {
        uint64_t at = m_position < m_length ? m_position : m_length;
        // Back to the '<' that opened the element.
        while (at > 0 && m_text[at - 1] != '<') --at;
        int line = 1;
        for (uint64_t i = 0; i + 1 < at; ++i)
            if (m_text[i] == '\n') ++line;
        return line;
    }
    // For failures where no block was handed out, so there is no opening '<' to go back to: counts
    // the breaks up to where the reader stopped.
    int LineAtPosition() const {
        int line = 1;
        uint64_t at = m_position < m_length ? m_position : m_length;
        for (uint64_t i = 0; i < at; ++i)
            if (m_text[i] == '\n') ++line;
        return line;
    }
};

// Turns the parsed arrays into a BuiltModel. Parse fills arrays_ first, and nothing changes it
// afterwards, so the readers can hold pointers to its arrays and nodes. The readers then add to
// model_ in a fixed order, and later ones look up what earlier ones stored: parts need materials
// and bones, clips need bones. The first failure stops the run and leaves the model partly filled.
class Builder {
public:
    // The model and the error are borrowed and must outlive the builder; the file name is copied.
    Builder(const std::string& file, BuiltModel* model, Error* error) : file_(file), model_(model), error_(error) {}
    bool Run(const char* text, size_t length);

private:
    // Returns false so that a caller can report and leave in one statement.
    bool Fail(int line, const std::string& message) {
        error_->file = file_;
        error_->line = line;
        error_->message = message;
        return false;
    }
    bool Parse(const char* text, size_t length);
    // Null means that the description lacks the array, and each reader decides whether that is an
    // error. Run refuses a repeated id before the readers call this, so the first match is the
    // sole one.
    const SourceArray* Find(const std::string& id) const {
        for (const SourceArray& a : arrays_)
            if (a.id == id) return &a;
        return nullptr;
    }
    // The id is not among the pairs, so it never needs to be listed in allowed.
    bool CheckKeys(const SourceNode& node, const std::set<std::string>& allowed);
    // Both bounds are inclusive. They apply to a value given in the file, not to the fallback.
    bool Number(const SourceNode& node, const char* key, double low, double high, double fallback, double* out);
    bool Vector(const SourceNode& node, const char* key, int count, const float* fallback, float* out);
    bool Integer(const SourceNode& node, const char* key, int low, int high, int fallback, int* out);

    bool CheckName(int line, const std::string& what, const std::string& name);
    bool CheckFileName(const SourceNode& node, const std::string& name);
    bool ReadInfo();
    bool ReadMaterials();
    bool ReadSkeleton();
    bool ReadParts();
    bool ReadClips();
    bool KeyedClip(const SourceNode& node, Clip* clip);
    bool GaitClip(const SourceNode& node, const std::string& gait, Clip* clip);
    // Searches the bones stored so far. While the skeleton is still being read this sees just the
    // earlier bones, which is what the duplicate test there needs.
    int BoneIndex(const std::string& name) const {
        for (size_t i = 0; i < model_->bones.size(); ++i)
            if (model_->bones[i].name == name) return (int)i;
        return -1;
    }
    // The keys of a frame from the bones' transforms relative to the model.
    std::vector<Key> KeysFromWorld(const std::vector<std::vector<float>>& world) const;

    std::string file_;
    std::string folder_;
    BuiltModel* model_;
    Error* error_;
    std::vector<SourceArray> arrays_;
};

// Checks structure only: one root, arrays directly in it, self-closing nodes directly in the
// arrays. Ids and keywords are judged later by Run and the readers. Reading stops at </root>.
bool Builder::Parse(const char* text, size_t length) {
    LineReader reader;
    if (!reader.OpenMemory(text, length)) return Fail(1, "not an XML file (it starts with <?xml ... ?>)");
    XMLBlock* b = reader.ReadNextBlock();
    // The closing flag is set for an end tag and for an element that closes itself, so <root/> is
    // refused here too.
    if (!b || !b->name || b->closing || strcmp(b->name, "root") != 0)
        return Fail(reader.LineOfLastBlock(), "the description must start with <root>");
    // The array that is open now, or null between arrays. It points into arrays_, whose growth
    // could move the elements; that does no harm because a new array is added only while this is
    // null.
    SourceArray* array = nullptr;
    for (;;) {
        b = reader.ReadNextBlock();
        if (!b) {
            // A null block can mean a syntax error or the plain end of the text; the reader's
            // state tells which message fits.
            if (!reader.IsActive() || !reader.IsAtEnd()) return Fail(reader.LineAtPosition(), "broken XML");
            return Fail(reader.LineAtPosition(), "the description ends without </root>");
        }
        const int line = reader.LineOfLastBlock();
        // A block without a name is text, which the reader hands over in the first value.
        if (!b->name) {
            // Text between elements is allowed only as white space.
            for (const char* c = b->keys && b->numPairs ? b->values[0] : ""; c && *c; ++c)
                if (!strchr(" \t\r\n", *c)) return Fail(line, "text outside an element");
            continue;
        }
        const std::string name = b->name;
        // An opening <root> further down does not match here and ends up as an unknown element.
        if (name == "root" && b->closing) {
            if (array) return Fail(line, "array '" + array->id + "' is not closed");
            break;
        }
        if (name == "array") {
            if (b->closing && array) {
                array = nullptr;
                continue;
            }
            if (array) return Fail(line, "an array inside array '" + array->id + "'");
            arrays_.emplace_back();
            SourceArray* a = &arrays_.back();
            a->line = line;
            for (int i = 0; i < b->numPairs; ++i) {
                if (strcmp(b->keys[i], "id") == 0)
                    a->id = b->values[i] ? b->values[i] : "";
                else
                    a->pairs.emplace_back(b->keys[i], b->values[i] ? b->values[i] : "");
            }
            // An array that closes itself stays without nodes and is not left open.
            if (!b->closing) array = a;
            continue;
        }
        if (name != "node") return Fail(line, "unknown element '" + name + "'");
        if (!array) return Fail(line, "a node outside an array");
        array->nodes.emplace_back();
        SourceNode* node = &array->nodes.back();
        node->line = line;
        for (int i = 0; i < b->numPairs; ++i) {
            const std::string key = b->keys[i];
            const std::string value = b->values[i] ? b->values[i] : "";
            // Keeping the id out of the pairs lets CheckKeys run over the pairs alone.
            if (key == "id")
                node->id = value;
            else
                node->pairs.emplace_back(key, value);
        }
        // No end tag of a node is handled anywhere, so a node that stays open is refused at once.
        if (!b->closing) return Fail(line, "a node must close itself (<node ... />)");
    }
    return true;
}

// Refusing unknown keywords turns a misspelt attribute into an error instead of a silent fallback.
bool Builder::CheckKeys(const SourceNode& node, const std::set<std::string>& allowed) {
    for (const auto& p : node.pairs)
        if (!allowed.count(p.first)) return Fail(node.line, "unknown keyword '" + p.first + "'");
    return true;
}

// An absent attribute yields the fallback; a present one must be a number from its first to its
// last character, apart from leading white space, which strtod skips. On failure out is left
// untouched.
bool Builder::Number(const SourceNode& node, const char* key, double low, double high, double fallback, double* out) {
    const std::string* text = node.Get(key);
    if (!text) {
        *out = fallback;
        return true;
    }
    char* end;
    const double v = strtod(text->c_str(), &end);
    // The empty string needs its own test: strtod stops at its end straight away, so *end is zero
    // and the text would pass as 0.
    if (text->empty() || *end) return Fail(node.line, std::string(key) + " '" + *text + "' is not a number");
    // strtod also accepts words such as "inf" and "nan" and returns infinity for 1e999. A NaN
    // would slip through the range test below, since both comparisons are false for it.
    if (!std::isfinite(v)) return Fail(node.line, std::string(key) + " '" + *text + "' is not a finite number");
    if (v < low || v > high)
        return Fail(node.line, std::string(key) + " " + *text + " is outside " + std::to_string((int)low) + ".." +
                                   std::to_string((int)high));
    *out = v;
    return true;
}

// Goes through Number, so "30", "30.0" and "3e1" all give 30 while "30.5" is refused. The range is
// tested before the cast, and the bounds are ints, so the cast cannot overflow.
bool Builder::Integer(const SourceNode& node, const char* key, int low, int high, int fallback, int* out) {
    double v;
    if (!Number(node, key, low, high, fallback, &v)) return false;
    if (v != floor(v)) return Fail(node.line, std::string(key) + " must be a whole number");
    *out = (int)v;
    return true;
}

// Reads exactly count numbers separated by commas. Spaces around a number are accepted: "1, 2 ,3"
// gives 1, 2, 3. "1,2" fails at the missing comma and "1,2,3,4" at the rest left over. The
// fallback must hold count values. On failure out may already be partly written, so callers must
// not use it.
bool Builder::Vector(const SourceNode& node, const char* key, int count, const float* fallback, float* out) {
    const std::string* text = node.Get(key);
    if (!text) {
        for (int i = 0; i < count; ++i) out[i] = fallback[i];
        return true;
    }
    const char* p = text->c_str();
    for (int i = 0; i < count; ++i) {
        char* end;
        const double v = strtod(p, &end);
        // strtod leaves end at p when it finds no number, as with an empty text or two commas in a
        // row.
        if (end == p) return Fail(node.line, std::string(key) + " needs " + std::to_string(count) + " numbers");
        if (!std::isfinite(v)) return Fail(node.line, std::string(key) + " '" + *text + "' is not a finite number");
        // Tested in double before the value is narrowed to float.
        if (fabs(v) > kMaxCoordinate)
            return Fail(node.line, std::string(key) + " '" + *text + "' is outside +-1000000");
        out[i] = (float)v;
        p = end;
        while (*p == ' ') ++p;
        // The comma is demanded only between numbers, so one after the last number is caught by
        // the test behind the loop.
        if (i + 1 < count) {
            if (*p != ',') return Fail(node.line, std::string(key) + " needs " + std::to_string(count) + " numbers");
            ++p;
        }
    }
    if (*p) return Fail(node.line, std::string(key) + " has more than " + std::to_string(count) + " numbers");
    return true;
}

// Files a description names stay in its folder or below.
// Names that go into the model files as they stand: ids, bones, the skeleton.
bool Builder::CheckName(int line, const std::string& what, const std::string& name) {
    static const char kAllowed[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.";
    // The empty name has to be tested by itself, because find_first_not_of finds nothing wrong in
    // it.
    if (name.empty() || name.size() > 64 || name.find_first_not_of(kAllowed) != std::string::npos)
        return Fail(line, what + " '" + name + "' takes 1 to 64 letters, digits, '_', '-' and '.'");
    return true;
}

// Two dots are refused wherever they stand, so "a..b.png" fails as well as "../b.png". Subfolders
// such as "art/wood.png" pass.
bool Builder::CheckFileName(const SourceNode& node, const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos)
        return Fail(node.line, "file '" + name + "' is not inside the description's folder");
    return true;
}

bool Builder::ReadInfo() {
    const SourceArray* info = Find("INFO");
    if (!info) return Fail(1, "the array INFO is missing");
    const SourceNode* model = nullptr;
    for (const SourceNode& n : info->nodes) {
        if (n.id != "model") return Fail(n.line, "unknown INFO node '" + n.id + "'");
        if (!CheckKeys(n, {"name", "folder"})) return false;
        model = &n;
    }
    // The readers below dereference both values, so an absent node or attribute has to end here.
    if (!model || !model->Get("name") || !model->Get("folder"))
        return Fail(info->line, "INFO needs the node 'model' with name and folder");
    model_->name = *model->Get("name");
    model_->res_folder = *model->Get("folder");
    // Both strings become parts of resource paths, so they share one character set. An empty
    // string is tested separately, because it contains no forbidden character.
    for (const std::string* s : {&model_->name, &model_->res_folder})
        if (s->empty() || s->find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-./") != std::string::npos ||
            s->find("..") != std::string::npos)
            return Fail(model->line, "name and folder take lower-case letters, digits, '_', '-', '.' and '/'");
    return true;
}

// The array is optional, but without it a part's mesh later fails the test for a known material.
bool Builder::ReadMaterials() {
    const SourceArray* materials = Find("MATERIALS");
    if (!materials) return true;
    for (const SourceNode& n : materials->nodes) {
        if (!CheckKeys(n, {"texture", "png", "size", "seed", "color", "glow", "glow_color", "tags"})) return false;
        if (!CheckName(n.line, "material", n.id)) return false;
        // Parts and surfaces refer to a material by name alone, so a name must be unique.
        for (const Material& m : model_->materials)
            if (m.name == n.id) return Fail(n.line, "material '" + n.id + "' is defined twice");
        Material m;
        m.name = n.id;
        int size, seed;
        float colour[3], glow_colour[3];
        const float grey[3] = {160, 160, 160}, white[3] = {255, 255, 255};
        // Size and seed are read once and used for the diffuse and the glow texture alike.
        if (!Integer(n, "size", 1, 4096, 64, &size) || !Integer(n, "seed", 0, 1 << 30, 1, &seed) ||
            !Vector(n, "color", 3, grey, colour) || !Vector(n, "glow_color", 3, white, glow_colour))
            return false;
        // Queues a texture for later generation and returns the resource path that the material
        // stores; no picture is made here. With the folder "props", a file "crate-wood.png" gives
        // "props/crate-wood.png".
        auto texture = [&](const std::string& kind, const float* c, const std::string& file, bool glow) {
            BuiltModel::Texture t;
            t.file = file;
            t.params.kind = kind;
            t.params.glow = glow;
            t.params.width = t.params.height = size;
            t.params.seed = (uint32_t)seed;
            // Vector lets through far larger values than a byte holds, so each channel is clamped
            // before the cast: 300 becomes 255, -5 becomes 0, and 127.9 is cut to 127.
            for (int k = 0; k < 3; ++k) t.params.colour[k] = (uint8_t)std::min(255.0f, std::max(0.0f, c[k]));
            model_->textures.push_back(t);
            return model_->res_folder + "/" + file;
        };
        const std::string* kind = n.Get("texture");
        const std::string* png = n.Get("png");
        if (kind && png) return Fail(n.line, "a material takes texture or png, not both");
        if (kind) {
            if (!IsTextureKind(*kind)) return Fail(n.line, "unknown texture kind '" + *kind + "'");
            // The generated name joins model and material, which keeps the textures of different
            // materials apart: model "crate" with material "wood" gives "crate-wood.png".
            m.diffuse = texture(*kind, colour, model_->name + "-" + m.name + ".png", false);
            m.transparent = TextureKindHasAlpha(*kind);
        } else if (png) {
            if (!CheckFileName(n, *png)) return false;
            // The material refers to the picture by its bare name below the resource folder, while
            // copied_files keeps the path as written: "art/wood.png" is recorded as such and
            // referred to as "wood.png" in that folder.
            const size_t slash = png->find_last_of('/');
            const std::string base = slash == std::string::npos ? *png : png->substr(slash + 1);
            // At least five characters means something before the ending, and it also keeps size()
            // - 4 from wrapping around. The comparison is case-sensitive, so "wood.PNG" is
            // refused.
            if (base.size() < 5 || base.compare(base.size() - 4, 4, ".png") != 0)
                return Fail(n.line, "png '" + *png + "' does not name a .png file");
            std::string bytes;
            // The picture is read here for its size and transparency; its bytes are not kept.
            if (!ReadFileBytes(folder_ + *png, &bytes)) return Fail(n.line, "cannot read '" + folder_ + *png + "'");
            int width = 0, height = 0;
            if (!PngSize(bytes, &width, &height)) return Fail(n.line, "png '" + *png + "' is not a PNG picture");
            if (width < 1 || width > 4096 || height < 1 || height > 4096)
                return Fail(n.line, "png '" + *png + "' is " + std::to_string(width) + "x" + std::to_string(height) +
                                        "; a texture is 1..4096 pixels on a side");
            m.transparent = PngHasAlpha(bytes);
            model_->copied_files.push_back(*png);
            m.diffuse = model_->res_folder + "/" + base;
        } else {
            return Fail(n.line, "material '" + m.name + "' has no diffuse texture (texture or png)");
        }
        // A glow texture can accompany either sort of diffuse texture, but it is itself made from
        // a texture kind.
        if (const std::string* glow = n.Get("glow")) {
            if (!IsTextureKind(*glow)) return Fail(n.line, "unknown texture kind '" + *glow + "'");
            m.glow = texture(*glow, glow_colour, model_->name + "-" + m.name + "-glow.png", true);
        }
        if (const std::string* tags = n.Get("tags")) {
            // An empty tags attribute is accepted and means no tag.
            if (*tags != "SELF_ILLUMINATED" && !tags->empty()) return Fail(n.line, "tags takes only SELF_ILLUMINATED");
            m.self_illuminated = !tags->empty();
        }
        model_->materials.push_back(m);
    }
    return true;
}

// Works in passes: read the bones, resolve the parent names, refuse cycles, check the order, and
// fix the root's bind. Afterwards bone 0 is the sole root and each other bone has a smaller index
// as its parent. The clip code relies on this when it builds transforms in one forward loop.
bool Builder::ReadSkeleton() {
    const SourceArray* skeleton = Find("SKELETON");
    if (!skeleton) return true;
    // Run lets this array have attributes besides the id, so they are checked here.
    for (const auto& p : skeleton->pairs)
        if (p.first != "name") return Fail(skeleton->line, "unknown keyword '" + p.first + "'");
    for (const auto& p : skeleton->pairs) model_->skeleton_name = p.second;
    // Without a name attribute this tests the value that BuiltModel starts with.
    if (!CheckName(skeleton->line, "skeleton", model_->skeleton_name)) return false;
    std::vector<Bone>& bones = model_->bones;
    const float zero[3] = {0, 0, 0};
    for (const SourceNode& n : skeleton->nodes) {
        if (!CheckKeys(n, {"parent", "head", "tail"})) return false;
        if (!CheckName(n.line, "bone", n.id)) return false;
        if (BoneIndex(n.id) >= 0) return Fail(n.line, "bone '" + n.id + "' is defined twice");
        // Tested before the bone is added, so exactly kMaxBones bones are still accepted.
        if ((int)bones.size() >= kMaxBones)
            return Fail(n.line, "more than " + std::to_string(kMaxBones) + " bones (the engine skins with 32)");
        Bone bone;
        bone.name = n.id;
        bone.line = n.line;
        // Kept as text for now, because the named bone may not have been read yet.
        if (const std::string* parent = n.Get("parent")) bone.parent_name = *parent;
        if (!Vector(n, "head", 3, zero, bone.head) || !Vector(n, "tail", 3, zero, bone.tail)) return false;
        const float d[3] = {bone.tail[0] - bone.head[0], bone.tail[1] - bone.head[1], bone.tail[2] - bone.head[2]};
        // The limit applies to the squared length, so it stands for a length of 0.001. A bone with
        // neither head nor tail has both at the origin and is refused here; without a length it
        // would have no direction to build a bind from.
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < 1e-6f) return Fail(n.line, "bone '" + n.id + "' has no length");
        BoneBind(&bone);
        bones.push_back(bone);
    }
    // The code below reads bones[0].
    if (bones.empty()) return Fail(skeleton->line, "the skeleton has no bones");
    // Parents by name; a cycle is refused before the order is checked.
    std::vector<int> parent(bones.size(), -1);
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].parent_name.empty()) continue;
        parent[i] = BoneIndex(bones[i].parent_name);
        if (parent[i] < 0) return Fail(bones[i].line, "unknown parent '" + bones[i].parent_name + "'");
    }
    for (size_t i = 0; i < bones.size(); ++i) {
        int at = (int)i;
        std::string path = bones[i].name;
        // Climbs from bone i until it passes the root or comes back to i. The step limit is needed
        // for a bone that leads into a cycle without being part of it: with a under b, b under c
        // and c under b, the climb from a never returns to a. The cycle is then reported from b,
        // as "b -> c -> b".
        for (size_t steps = 0; at >= 0 && steps <= bones.size(); ++steps) {
            at = parent[(size_t)at];
            if (at >= 0) path += " -> " + bones[(size_t)at].name;
            if (at == (int)i) return Fail(bones[i].line, "bone cycle: " + path);
        }
    }
    for (size_t i = 0; i < bones.size(); ++i) {
        bones[i].parent = parent[i];
        if (i > 0 && parent[i] < 0) return Fail(bones[i].line, "a second root bone '" + bones[i].name + "'");
        // Refusing an equal or larger index leaves parents strictly before their children.
        if (parent[i] >= (int)i)
            return Fail(bones[i].line,
                        "bone '" + bones[i].name + "' comes before its parent '" + bones[i].parent_name + "'");
    }
    if (parent[0] >= 0) return Fail(bones[0].line, "the first bone must be the root");
    float identity[16];
    MatIdentity(identity);
    // Small rounding errors are tolerated, then the copy below replaces the bind by the exact
    // identity so that they do not spread into later products.
    for (int k = 0; k < 16; ++k)
        if (fabsf(bones[0].bind[k] - identity[k]) > 1e-6f)
            return Fail(bones[0].line, "the root bone's bind is not identity (head at the origin, tail along +y)");
    memcpy(bones[0].bind, identity, sizeof identity);
    return true;
}

// Checks the skinning first, then builds each part's meshes, places them, gives them weights and
// appends them to the surface of their material. Needs the materials and the skeleton to be
// complete.
bool Builder::ReadParts() {
    const SourceArray* parts = Find("PARTS");
    if (!parts) return Fail(1, "the array PARTS is missing");
    const SourceArray* skinning = Find("SKINNING");
    if (skinning && model_->bones.empty()) return Fail(skinning->line, "SKINNING without a SKELETON");
    // Maps a part id to its skinning node. The pointers stay valid because arrays_ no longer
    // changes. If a part has two skinning nodes, the later one replaces the earlier.
    std::map<std::string, const SourceNode*> skin;
    if (skinning) {
        for (const SourceNode& n : skinning->nodes) {
            if (!CheckKeys(n, {"bone", "blend"})) return false;
            const std::string* bone = n.Get("bone");
            if (!bone) return Fail(n.line, "skinning of '" + n.id + "' names no bone");
            if (BoneIndex(*bone) < 0) return Fail(n.line, "weights on a missing bone '" + *bone + "'");
            bool found = false;
            for (const SourceNode& p : parts->nodes) found = found || p.id == n.id;
            if (!found) return Fail(n.line, "skinning of an unknown part '" + n.id + "'");
            skin[n.id] = &n;
        }
    }
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    for (const SourceNode& n : parts->nodes) {
        if (!CheckKeys(n, {"shape", "size", "segments", "bevel", "uv", "at", "rotate", "material", "file"}))
            return false;
        const std::string* shape = n.Get("shape");
        if (!shape) return Fail(n.line, "part '" + n.id + "' has no shape");
        ShapeParams params;
        double bevel, uv;
        float at[3], rotate[3];
        if (!Vector(n, "size", 3, one, params.size) || !Integer(n, "segments", 1, 256, 8, &params.segments) ||
            !Number(n, "bevel", 0, 1e6, 0, &bevel) || !Number(n, "uv", 0, 1e6, 0, &uv) ||
            !Vector(n, "at", 3, zero, at) || !Vector(n, "rotate", 3, zero, rotate))
            return false;
        // Written as a negation so that anything not above zero is refused. A single zero or
        // negative side is enough to fail.
        for (float s : params.size)
            if (!(s > 0)) return Fail(n.line, "size must be positive");
        params.bevel = (float)bevel;
        params.uv_scale = (float)uv;
        std::vector<Mesh> meshes;
        if (*shape == "obj") {
            const std::string* file = n.Get("file");
            if (!file) return Fail(n.line, "an obj part needs a file");
            if (!CheckFileName(n, *file)) return false;
            std::string bytes;
            const std::string path = folder_ + *file;
            if (!ReadFileBytes(path, &bytes)) return Fail(n.line, "cannot read '" + path + "'");
            // ReadObj receives error_ itself, so its failure is passed on without a message from
            // here. It may deliver several meshes.
            if (!ReadObj(bytes.data(), bytes.size(), path, &meshes, error_)) return false;
        } else {
            static const std::map<std::string, ShapeKind> kShapes = {{"box", ShapeKind::kBox},
                                                                     {"bevel", ShapeKind::kBevelBox},
                                                                     {"cylinder", ShapeKind::kCylinder},
                                                                     {"capsule", ShapeKind::kCapsule},
                                                                     {"plank", ShapeKind::kPlank}};
            auto kind = kShapes.find(*shape);
            if (kind == kShapes.end()) return Fail(n.line, "unknown shape '" + *shape + "'");
            params.kind = kind->second;
            meshes.push_back(MakeShape(params));
        }
        const std::string* material = n.Get("material");
        for (Mesh& mesh : meshes) {
            // A mesh that brings its own material keeps it; the part's material fills the gap for
            // the others, so it is required only when such a mesh exists.
            if (mesh.material.empty()) {
                if (!material) return Fail(n.line, "part '" + n.id + "' has no material");
                mesh.material = *material;
            }
            bool known = false;
            for (const Material& m : model_->materials) known = known || m.name == mesh.material;
            if (!known) return Fail(n.line, "part '" + n.id + "' uses the unknown material '" + mesh.material + "'");
            // Placement has to come before the weights, which measure vertices against the bone's
            // head in model space.
            PlaceMesh(&mesh, rotate, at);
            // Weights: the part's bone, blended with its parent near the joint.
            if (!model_->bones.empty()) {
                auto s = skin.find(n.id);
                // With a skeleton, a part that has no skinning node is bound rigidly to bone 0,
                // the root.
                int bone = 0;
                double blend = 0;
                if (s != skin.end()) {
                    bone = BoneIndex(*s->second->Get("bone"));
                    if (!Number(*s->second, "blend", 0, 1e6, 0, &blend)) return false;
                }
                const Bone& b = model_->bones[(size_t)bone];
                for (Vertex& v : mesh.vertices) {
                    v.weight_count = 1;
                    v.bone[0] = bone;
                    v.weight[0] = 1.0f;
                    // Without a blend width, or on the root, which has no parent to blend with,
                    // the full weight on one bone stands.
                    if (blend <= 0 || b.parent < 0) continue;
                    double along = 0;
                    // Distance of the vertex from the joint along the bone: column 1 of the bind
                    // is the bone's y axis, and the matrices are stored by rows.
                    for (int k = 0; k < 3; ++k) along += ((double)v.p[k] - b.head[k]) * b.bind[k * 4 + 1];
                    // The blend zone is centred on the bone's head. With blend 4, a vertex at the
                    // head gets 0.5, one 1 unit along the bone gets 0.75, and from 2 units on it
                    // belongs fully to the bone; 2 units behind the head it belongs fully to the
                    // parent. The two weights add up to 1.
                    const double w = std::min(1.0, std::max(0.0, 0.5 + along / blend));
                    v.weight[0] = (float)w;
                    v.bone[1] = b.parent;
                    v.weight[1] = (float)(1.0 - w);
                    v.weight_count = 2;
                }
            }
            // One surface per material, in order of first use.
            Surface* surface = nullptr;
            for (Surface& s : model_->surfaces)
                if (s.material == mesh.material) surface = &s;
            if (!surface) {
                // Tested only when a new surface is needed, so parts that reuse a material still
                // fit once the limit is reached.
                if ((int)model_->surfaces.size() >= kMaxSurfaces)
                    return Fail(n.line, "more than " + std::to_string(kMaxSurfaces) + " surfaces");
                model_->surfaces.emplace_back();
                // Taken after emplace_back, since growing the vector may move the surfaces.
                surface = &model_->surfaces.back();
                surface->name = mesh.material;
                surface->material = mesh.material;
                surface->mesh.material = mesh.material;
                // Later parts join the surface without changing this, so it stays the line of the
                // first part that used the material.
                surface->line = n.line;
            }
            // Welding shrinks a surface, but not by much: far too many vertices are refused at once.
            if (surface->mesh.vertices.size() + mesh.vertices.size() > 4 * (size_t)kMaxSurfaceVertices)
                return Fail(n.line, "surface '" + surface->name + "' has far more than " +
                                        std::to_string(kMaxSurfaceVertices) + " vertices");
            // Mesh indices count from zero within their own mesh. They are shifted by the number
            // of vertices already present, which must be read before the insertion: with 24
            // vertices there, index 0 becomes 24.
            const uint32_t base = (uint32_t)surface->mesh.vertices.size();
            surface->mesh.vertices.insert(surface->mesh.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
            for (uint32_t i : mesh.indices) surface->mesh.indices.push_back(base + i);
        }
    }
    return true;
}

// Expects one row-major 4x4 matrix per bone, in bone order, and returns the keys in the same
// order. A child's local transform is inverse(parent) x child, so the parent's matrix must be
// invertible; the root's matrix is already local.
std::vector<Key> Builder::KeysFromWorld(const std::vector<std::vector<float>>& world) const {
    std::vector<Key> keys;
    const std::vector<Bone>& bones = model_->bones;
    for (size_t i = 0; i < bones.size(); ++i) {
        float local[16];
        if (bones[i].parent < 0) {
            memcpy(local, world[i].data(), sizeof local);
        } else {
            float inverse[16];
            MatInvert(world[(size_t)bones[i].parent].data(), inverse);
            MatMul(inverse, world[i].data(), local);
        }
        keys.push_back(LocalKey(bones, (int)i, local));
    }
    return keys;
}

// Sorts the keys of the array into one track per bone, then samples the tracks at each frame. The
// result holds a key for each bone in each frame; a bone without a track stays at its rest pose
// relative to its parent.
bool Builder::KeyedClip(const SourceNode& node, Clip* clip) {
    const SourceArray* array = Find("CLIP_" + node.id);
    if (!array) return Fail(node.line, "clip '" + node.id + "' has neither a gait nor an array CLIP_" + node.id);
    struct Timed {
        double t;
        float rotate[3], move[3], scale;
    };
    std::vector<std::vector<Timed>> tracks(model_->bones.size());
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    for (const SourceNode& n : array->nodes) {
        if (!CheckKeys(n, {"bone", "t", "rotate", "move", "scale"})) return false;
        const std::string* bone = n.Get("bone");
        // A missing attribute and an unknown name both end as -1 and share one message.
        const int b = bone ? BoneIndex(*bone) : -1;
        if (b < 0) return Fail(n.line, "a key of the missing bone '" + (bone ? *bone : std::string()) + "'");
        Timed k;
        float scale[3];
        if (!Number(n, "t", 0, 3600, 0, &k.t) || !Vector(n, "rotate", 3, zero, k.rotate) ||
            !Vector(n, "move", 3, zero, k.move))
            return false;
        const std::string* s = n.Get("scale");
        // A comma selects the three-number form, which is accepted only with equal values, so
        // "2,2,2" means the same as "2".
        if (s && s->find(',') != std::string::npos) {
            if (!Vector(n, "scale", 3, one, scale)) return false;
            if (scale[0] != scale[1] || scale[1] != scale[2])
                return Fail(n.line, "a non-uniform scale key (the engine scales bones uniformly)");
        } else {
            double v;
            if (!Number(n, "scale", 0.001, 1000, 1, &v)) return false;
            scale[0] = (float)v;
        }
        // The single number is already held to 0.001 or more, but Vector lets zero and negative
        // values through. A zero scale would leave a matrix that KeysFromWorld cannot invert.
        if (!(scale[0] > 0)) return Fail(n.line, "scale must be positive");
        k.scale = scale[0];
        auto& track = tracks[(size_t)b];
        // Times must rise strictly. Two keys at one time are refused, since there would be no span
        // to interpolate over.
        if (!track.empty() && k.t <= track.back().t) return Fail(n.line, "keys of a bone must come in time order");
        track.push_back(k);
    }
    for (int f = 0; f < clip->frames; ++f) {
        // Frame 0 is at time 0 and the last frame lies one step before the full length: 30 frames
        // at 30 fps run from 0 to 29/30 of a second.
        const double t = f / (double)clip->fps;
        std::vector<std::vector<float>> world(model_->bones.size(), std::vector<float>(16));
        std::vector<Key> keys;
        // Parents have smaller indices, so the parent's matrix is ready when a child needs it.
        for (size_t b = 0; b < model_->bones.size(); ++b) {
            const auto& track = tracks[b];
            float rotate[3] = {0, 0, 0}, move[3] = {0, 0, 0};
            float scale = 1;
            if (!track.empty()) {
                // Finds the last key at or before t, or the first key when t lies before it.
                size_t i = 0;
                while (i + 1 < track.size() && track[i + 1].t <= t) ++i;
                const Timed& a = track[i];
                // After the last key both ends are the same key, so u is 0 and the last pose is
                // held.
                const Timed& c = i + 1 < track.size() ? track[i + 1] : a;
                const double u = c.t > a.t ? std::min(1.0, std::max(0.0, (t - a.t) / (c.t - a.t))) : 0.0;
                for (int k = 0; k < 3; ++k) {
                    // Each angle is interpolated by itself and does not take the shorter way
                    // round: halfway from 350 to 10 degrees is 180. With keys of 0 degrees at 0 s
                    // and 90 at 1 s, frame 15 at 30 fps gives 45.
                    rotate[k] = (float)(a.rotate[k] + (c.rotate[k] - a.rotate[k]) * u);
                    move[k] = (float)(a.move[k] + (c.move[k] - a.move[k]) * u);
                }
                scale = (float)(a.scale + (c.scale - a.scale) * u);
                if (t < a.t) {
                    memcpy(rotate, a.rotate, sizeof rotate);
                    memcpy(move, a.move, sizeof move);
                    scale = a.scale;
                }
            }
            // T_c = rest x move x rotate x scale, expressed through the model frame.
            float rest[16], k[16], r[16], local[16];
            RestOf(model_->bones, (int)b, rest);
            EulerToMatrix(rotate, r);
            // Scaling the 3x3 part and writing the move into the last column gives move x rotate x
            // scale in a single matrix. The move itself is therefore neither rotated nor scaled by
            // its own key.
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) r[i * 4 + j] *= scale;
                r[i * 4 + 3] = move[i];
            }
            memcpy(k, r, sizeof k);
            MatMul(rest, k, local);
            const int parent = model_->bones[b].parent;
            if (parent < 0)
                memcpy(world[b].data(), local, sizeof local);
            else
                MatMul(world[(size_t)parent].data(), local, world[b].data());
        }
        // The frame goes through model-space matrices so that keyed and gait clips get their keys
        // in the same way.
        clip->keys.push_back(KeysFromWorld(world));
    }
    return true;
}

namespace {

// A zero vector is left as it is instead of being divided by zero.
void Normalise(double v[3]) {
    const double l = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0)
        for (int k = 0; k < 3; ++k) v[k] /= l;
}

// The result goes through a temporary, so out may be one of the inputs.
void Cross(const double a[3], const double b[3], double out[3]) {
    const double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    memcpy(out, r, sizeof r);
}

// Columns x (the pole across y), y and z = x cross y.
void PoleFrame(const double y_in[3], const double pole[3], double frame[3][3]) {
    double y[3] = {y_in[0], y_in[1], y_in[2]};
    Normalise(y);
    // Removing the pole's share along y leaves x at right angles to y. The pole must not be
    // parallel to y, or x would be zero. For y = (0,0,1) and pole = (1,0,0), d is 0, x is (1,0,0)
    // and z is (0,-1,0).
    const double d = pole[0] * y[0] + pole[1] * y[1] + pole[2] * y[2];
    double x[3] = {pole[0] - d * y[0], pole[1] - d * y[1], pole[2] - d * y[2]};
    Normalise(x);
    double z[3];
    Cross(x, y, z);
    for (int r = 0; r < 3; ++r) {
        frame[r][0] = x[r];
        frame[r][1] = y[r];
        frame[r][2] = z[r];
    }
}

// The rotation that takes the bone's bind frame (direction bind_y) to one along new_y, keeping the
// pole on the same side: Frame(new) x Frame(bind)^T x R_bind; written into w's rotation.
void AimBone(const float bind[16], const double bind_y[3], const double new_y[3], const double pole[3], float w[16]) {
    double fb[3][3], fn[3][3], m[3][3];
    PoleFrame(bind_y, pole, fb);
    PoleFrame(new_y, pole, fn);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            m[i][j] = 0;
            // The swapped indices of fb multiply by its transpose, which for a rotation is its
            // inverse.
            for (int k = 0; k < 3; ++k) m[i][j] += fn[i][k] * fb[j][k];
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += m[i][k] * bind[k * 4 + j];
            // Only the 3x3 part is written. The position in w stays as the caller left it, and the
            // caller has to set it.
            w[i * 4 + j] = (float)s;
        }
}

// Subtracts in double so that the difference of two floats is not rounded again.
double Distance(const float a[3], const float b[3]) {
    const double d[3] = {(double)a[0] - b[0], (double)a[1] - b[1], (double)a[2] - b[2]};
    return sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

}  // namespace

// Computes a walking cycle instead of reading keys. Each frame places the hips, carries the other
// bones along at rest, swings the arms, and solves both legs so that the feet follow a path on the
// ground. In this model space x points forward, z points down, and the ground is at z = 0.
bool Builder::GaitClip(const SourceNode& node, const std::string& gait, Clip* clip) {
    double stride, lift, sway, cycle;
    // The lower bound of cycle keeps the later division by it away from zero.
    if (!Number(node, "stride", 0, 1000, 40, &stride) || !Number(node, "lift", 0, 100, 5, &lift) ||
        !Number(node, "sway", 0, 100, 1, &sway) || !Number(node, "cycle", 0.05, 60, 1, &cycle))
        return false;
    double dir[3] = {0, 0, 0};
    if (gait == "forward")
        dir[0] = 1;
    else if (gait == "back")
        dir[0] = -1;
    else if (gait == "left")
        dir[1] = -1;
    else if (gait == "right")
        dir[1] = 1;
    else
        return Fail(node.line, "unknown gait '" + gait + "'");
    // Checked up front, because the code below uses the results of BoneIndex as indices without
    // testing them again.
    const char* needed[] = {"hips_root", "leg.L", "leg.L.001", "foot.L", "leg.R", "leg.R.001", "foot.R"};
    for (const char* b : needed)
        if (BoneIndex(b) < 0) return Fail(node.line, std::string("a gait needs the bone '") + b + "'");
    const std::vector<Bone>& bones = model_->bones;
    const int hips = BoneIndex("hips_root");
    const Bone& thigh = bones[(size_t)BoneIndex("leg.L")];
    const Bone& shin = bones[(size_t)BoneIndex("leg.L.001")];
    // The lengths are measured on the left leg and used for both, so the two legs must be equally
    // long.
    const double a = Distance(thigh.head, shin.head), b = Distance(shin.head, bones[(size_t)BoneIndex("foot.L")].head);
    if (a < 0.01 || b < 0.01) return Fail(node.line, "a gait needs legs of some length");
    // z grows downward, so a thigh that starts above the ground has a negative z.
    const double hip_height = -thigh.head[2];
    // Lower the hips so that the farthest step is reached with the knee a little bent.
    const double reach = 0.97 * (a + b), far = stride / 4;
    // This also keeps the root in the next line from going negative.
    if (far >= reach) return Fail(node.line, "the stride is longer than the legs reach");
    // With both leg bones 20 long, reach is 38.8; at far = 10 the hips may stand sqrt(38.8² -
    // 10²), about 37.5, above the ground. A hip height of 40 therefore gives a drop of about 2.5.
    // Hips that are already low enough are not raised.
    const double drop = std::max(0.0, hip_height - sqrt(reach * reach - far * far));
    clip->distance_per_cycle = (float)stride;
    clip->cycle_seconds = (float)cycle;
    const double pole[3] = {1, 0, 0};
    for (int f = 0; f < clip->frames; ++f) {
        // Position within the cycle, from 0 up to but not including 1. At 30 fps and a cycle of 2
        // seconds, frame 15 gives 0.25.
        const double phase = fmod(f / (double)clip->fps / cycle, 1.0);
        std::vector<std::vector<float>> world(bones.size(), std::vector<float>(16));
        std::vector<bool> driven(bones.size(), false);
        // Hips: lowered, bobbing twice a cycle, swaying toward the standing foot.
        float hips_w[16];
        memcpy(hips_w, bones[(size_t)hips].bind, sizeof hips_w);
        hips_w[7] += (float)(sway * sin(2 * M_PI * phase));
        // Adding to z lowers the hips. The bob is zero at phases 0 and 0.5, where the feet are
        // farthest apart, so the reach computed above still holds there. It is greatest at 0.25
        // and 0.75, where lift 5 lowers the hips by another 0.75.
        hips_w[11] += (float)(drop + 0.15 * lift * (1 - cos(4 * M_PI * phase)) / 2);
        for (size_t i = 0; i < bones.size(); ++i) {
            const int parent = bones[i].parent;
            float rest[16];
            RestOf(bones, (int)i, rest);
            // The hips are set in model space, without regard to a parent.
            if ((int)i == hips) {
                memcpy(world[i].data(), hips_w, sizeof hips_w);
                continue;
            }
            // Knees and feet were placed with their thigh, which comes before them.
            if (driven[i]) continue;
            // The other bones keep their rest pose relative to the parent's animated matrix, so
            // the upper body follows the hips.
            if (parent < 0)
                memcpy(world[i].data(), rest, sizeof rest);
            else
                MatMul(world[(size_t)parent].data(), rest, world[i].data());
            const std::string& name = bones[i].name;
            const bool left = name == "leg.L", right = name == "leg.R";
            if (!left && !right) {
                // Arms swing against the legs about the model's y axis at the shoulder.
                const bool arm_l = name == "arm.L", arm_r = name == "arm.R";
                if (arm_l || arm_r) {
                    // In radians: 0.35 is about 20 degrees. The sign follows the walking
                    // direction, because walking back reverses which leg is in front at phase 0.
                    // Sideways steps get a small swing.
                    const double amplitude = dir[0] != 0 ? 0.35 * dir[0] : 0.1;
                    // Each arm is back while the leg of its side is forward.
                    const double swing = amplitude * cos(2 * M_PI * phase) * (arm_l ? -1 : 1);
                    const double c = cos(swing), s = sin(swing);
                    const double r[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
                    float* w = world[i].data();
                    // Collected in a temporary, because the product still reads the rows it is
                    // going to replace. The position column is left alone, so the arm turns about
                    // its own joint.
                    float out[9];
                    for (int p = 0; p < 3; ++p)
                        for (int q = 0; q < 3; ++q)
                            out[p * 3 + q] = (float)(r[p][0] * w[q] + r[p][1] * w[4 + q] + r[p][2] * w[8 + q]);
                    for (int p = 0; p < 3; ++p)
                        for (int q = 0; q < 3; ++q) w[p * 4 + q] = out[p * 3 + q];
                }
                continue;
            }
            // A leg: the foot's place on the ground for this phase, then two-bone IK to it.
            const int knee_bone = BoneIndex(left ? "leg.L.001" : "leg.R.001");
            const int foot_bone = BoneIndex(left ? "foot.L" : "foot.R");
            // The right leg runs half a cycle behind the left.
            const double p = fmod(phase + (left ? 0.0 : 0.5), 1.0);
            double along, up = 0;
            // Standing half: the foot moves back at constant speed, from far at p = 0 through 0 at
            // p = 0.25 to -far at p = 0.5, so it does not slide on ground that passes at the
            // clip's speed.
            if (p < 0.5) {
                along = far * (1 - 4 * p);
            } else {
                // Swinging half: q runs from 0 to 1 and brings the foot from -far back to far,
                // slow at both ends. It is highest at q = 0.5, where along is 0 and up equals
                // lift. Both ends meet the standing half without a jump.
                const double q = (p - 0.5) / 0.5;
                along = -far + 2 * far * (1 - cos(M_PI * q)) / 2;
                up = lift * sin(M_PI * q);
            }
            const float* foot_bind = bones[(size_t)foot_bone].head;
            // The foot keeps the sideways and forward offset of its bind position. Its bind height
            // is not used: the bone's head is put on the ground, or above it by up.
            const double target[3] = {foot_bind[0] + along * dir[0], foot_bind[1] + along * dir[1], -up};
            const float* wj = world[i].data();
            // Read after the hips were moved, so lowering and sway are already in it.
            const double hip[3] = {wj[3], wj[7], wj[11]};
            double to[3] = {target[0] - hip[0], target[1] - hip[1], target[2] - hip[2]};
            // Taken before Normalise, which discards the length.
            double d = sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
            Normalise(to);
            // The two limits keep a triangle with sides a, b and d possible, and d above zero for
            // the division below. If a limit applies, the foot stays on the line to its target but
            // does not lie exactly on it.
            d = std::min(d, a + b - 1e-4);
            d = std::max(d, fabs(a - b) + 1e-4);
            // Law of cosines for the angle at the hip. With a = b = 5 and d = 8 the cosine is 0.8
            // and the sine 0.6, so the knee lies 4 along the line to the foot and 3 to the side.
            const double cos_hip = (a * a + d * d - b * b) / (2 * a * d);
            // Rounding could push the difference slightly below zero, which would turn the root
            // into NaN.
            const double sin_hip = sqrt(std::max(0.0, 1 - cos_hip * cos_hip));
            // The knee bends toward the pole.
            double side[3];
            // The part of the pole at right angles to the hip-foot line is the direction in which
            // the knee leaves that line.
            const double dp = pole[0] * to[0] + pole[1] * to[1] + pole[2] * to[2];
            for (int k = 0; k < 3; ++k) side[k] = pole[k] - dp * to[k];
            Normalise(side);
            double knee[3], foot[3], thigh_dir[3], shin_dir[3];
            for (int k = 0; k < 3; ++k) {
                thigh_dir[k] = cos_hip * to[k] + sin_hip * side[k];
                knee[k] = hip[k] + a * thigh_dir[k];
                foot[k] = hip[k] + d * to[k];
                // Not of unit length; PoleFrame normalises it when the shin is aimed.
                shin_dir[k] = foot[k] - knee[k];
            }
            const Bone& tb = bones[i];
            const Bone& kb = bones[(size_t)knee_bone];
            const double tb_y[3] = {tb.bind[1], tb.bind[5], tb.bind[9]};
            const double kb_y[3] = {kb.bind[1], kb.bind[5], kb.bind[9]};
            float* tw = world[i].data();
            // Changes the thigh's rotation only; its position stays at the hip, where the parent's
            // matrix put it.
            AimBone(tb.bind, tb_y, thigh_dir, pole, tw);
            float* kw = world[(size_t)knee_bone].data();
            // Copies the whole bind to fill the bottom row; rotation and position are then
            // replaced.
            memcpy(kw, kb.bind, 16 * sizeof(float));
            AimBone(kb.bind, kb_y, shin_dir, pole, kw);
            for (int k = 0; k < 3; ++k) kw[k * 4 + 3] = (float)knee[k];
            float* fw = world[(size_t)foot_bone].data();
            // The foot keeps its bind rotation whatever the shin does, so it stays level through
            // the step.
            memcpy(fw, bones[(size_t)foot_bone].bind, 16 * sizeof(float));
            for (int k = 0; k < 3; ++k) fw[k * 4 + 3] = (float)foot[k];
            // The main loop would otherwise overwrite both bones with their rest pose.
            driven[(size_t)knee_bone] = driven[(size_t)foot_bone] = true;
        }
        clip->keys.push_back(KeysFromWorld(world));
    }
    return true;
}

// Needs the finished skeleton, because keys are stored by bone index. Each clip is built locally
// and added to the model after its checks have passed.
bool Builder::ReadClips() {
    const SourceArray* clips = Find("CLIPS");
    if (!clips) return true;
    if (model_->bones.empty()) return Fail(clips->line, "CLIPS without a SKELETON");
    for (const SourceNode& n : clips->nodes) {
        if (!CheckKeys(n, {"fps", "frames", "loop", "gait", "stride", "lift", "sway", "cycle"})) return false;
        // Stricter than CheckName: capitals and dots are not allowed here.
        if (n.id.empty() || n.id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-") != std::string::npos)
            return Fail(n.line, "a clip id takes lower-case letters, digits, '_' and '-'");
        Clip clip;
        clip.name = n.id;
        int fps, loop;
        if (!Integer(n, "fps", 1, 240, 30, &fps) || !Integer(n, "frames", 1, 10000, 30, &clip.frames) ||
            !Integer(n, "loop", 0, 1, 0, &loop))
            return false;
        clip.fps = (float)fps;
        clip.loop = loop != 0;
        const std::string* gait = n.Get("gait");
        // The gait attribute alone decides how the clip is made. Both functions report their own
        // errors.
        if (!(gait ? GaitClip(n, *gait, &clip) : KeyedClip(n, &clip))) return false;
        // The inputs were in range one by one, but products along a chain of bones can still
        // overflow or grow too large, so the finished keys are tested as well.
        for (const std::vector<Key>& frame : clip.keys)
            for (const Key& k : frame) {
                const float values[8] = {k.t[0], k.t[1], k.t[2], k.q[0], k.q[1], k.q[2], k.q[3], k.s};
                for (float v : values)
                    if (!std::isfinite(v) || fabsf(v) > kMaxCoordinate * 4)
                        return Fail(n.line, "clip '" + clip.name + "' moves a bone out of bounds");
            }
        model_->clips.push_back(clip);
    }
    // Every CLIP_ array belongs to a clip.
    for (const SourceArray& a : arrays_) {
        // True for ids that do not begin with the prefix, including ids shorter than it.
        if (a.id.compare(0, 5, "CLIP_") != 0) continue;
        bool used = false;
        for (const Clip& c : model_->clips) used = used || "CLIP_" + c.name == a.id;
        if (!used) return Fail(a.line, "array " + a.id + " belongs to no clip");
    }
    return true;
}

// Sets the folder and parses the text, then checks the array ids as a whole before any reader
// runs, so that a misspelt array is reported rather than taken for a missing one.
bool Builder::Run(const char* text, size_t length) {
    const size_t slash = file_.find_last_of('/');
    // Keeps the trailing slash so that file names can simply be appended: "models/crate.xml" gives
    // "models/", and a name without a slash gives an empty folder.
    folder_ = slash == std::string::npos ? "" : file_.substr(0, slash + 1);
    model_->source_dir = folder_;
    model_->source_file = file_;
    if (!Parse(text, length)) return false;
    static const std::set<std::string> kArrays = {"INFO", "MATERIALS", "PARTS", "SKELETON", "SKINNING", "CLIPS"};
    std::set<std::string> seen;
    for (const SourceArray& a : arrays_) {
        if (!kArrays.count(a.id) && a.id.compare(0, 5, "CLIP_") != 0)
            return Fail(a.line, "unknown keyword '" + a.id + "' (an array the description does not have)");
        // Find returns the first match, so a second array with the same id would be ignored
        // without this test.
        if (!seen.insert(a.id).second) return Fail(a.line, "array " + a.id + " appears twice");
        if (a.id != "SKELETON" && !a.pairs.empty()) return Fail(a.line, "unknown keyword '" + a.pairs[0].first + "'");
    }
    // The order matters: names first, then materials and bones, then the parts and clips that
    // refer to them. The chain stops at the first failure, which keeps that error message.
    return ReadInfo() && ReadMaterials() && ReadSkeleton() && ReadParts() && ReadClips();
}

}  // namespace

// Looks at the signature and the IHDR header only, and does not show that the rest of the picture
// can be decoded. A size of zero is passed through, so the caller must check the range. On failure
// the outputs are untouched.
bool PngSize(const std::string& bytes, int* width, int* height) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return false;
    // Reads four bytes, most significant first: 0, 0, 1, 0 gives 256. Without the cast to uint8_t,
    // a byte above 127 could be a negative char and spoil the higher bits.
    auto word = [&](size_t at) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) v = v << 8 | (uint8_t)bytes[at + k];
        return v;
    };
    // Values beyond the int range are capped below instead of turning negative, so an upper limit
    // in the caller still refuses them.
    const uint32_t w = word(16), h = word(20);
    *width = w > 0x7FFFFFFF ? 0x7FFFFFFF : (int)w;
    *height = h > 0x7FFFFFFF ? 0x7FFFFFFF : (int)h;
    return true;
}

// Tells whether the picture can carry transparency, not whether a pixel uses it. Data too short to
// hold the signature and the header chunk counts as opaque.
bool PngHasAlpha(const std::string& bytes) {
    if (bytes.size() < 33 || bytes.compare(1, 3, "PNG") != 0) return false;
    const uint8_t colour_type = (uint8_t)bytes[25];
    // These colour types are grey and RGB with an alpha channel.
    if (colour_type == 4 || colour_type == 6) return true;
    // Other colour types can declare transparency in a tRNS chunk, which has to stand before the
    // picture data. This is a plain byte search, and comparing the two places ignores a chance
    // match inside the compressed data.
    const size_t data = bytes.find("IDAT");
    const size_t trns = bytes.find("tRNS");
    return trns != std::string::npos && trns < data;
}

// Starts from an empty model, so nothing of an earlier build remains. FinishModel runs only after
// the description was read without error. When this returns false the model may be half filled,
// and the error tells why.
bool BuildFromSource(const char* text, size_t length, const std::string& file_name, BuiltModel* model, Error* error) {
    *model = BuiltModel();
    Builder builder(file_name, model, error);
    return builder.Run(text, length) && FinishModel(model, error);
}

}  // namespace vqmodel
