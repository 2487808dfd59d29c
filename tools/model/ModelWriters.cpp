// The three file forms vqmodel writes. The byte layouts are the engine's model and animation
// files: little-endian 32-bit numbers, IEEE single floats, texts ending with a zero byte.
#include <stdio.h>
#include <string.h>

#include "ModelTool.h"
#include "core/nString.h"

namespace vqmodel {

namespace {

// Byte sink shared by the binary writers: each call appends to out, so the order of the calls is
// the layout. Nothing is aligned or padded, and numbers come out low byte first whatever the
// host's byte order.
class Bytes {
public:
    void U8(uint8_t v) { out.push_back(v); }
    // 0x1234 comes out as 34 12.
    void U16(uint16_t v) {
        U8((uint8_t)v);
        U8((uint8_t)(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8((uint8_t)(v >> (8 * i)));
    }
    void F32(float f) {
        // memcpy moves the bit pattern without breaking the aliasing rules, so the float reaches
        // the file unrounded.
        uint32_t v;
        memcpy(&v, &f, 4);
        U32(v);
    }
    void Text(const std::string& s) {
        // No length goes in front: the zero byte is the only end mark, so a text must not hold a
        // zero byte itself. An empty text is that one byte.
        out.insert(out.end(), s.begin(), s.end());
        U8(0);
    }
    std::vector<uint8_t> out;
};

// The engine string's printf formatting, as a std::string.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    nString text;
    text.Format(format, args...);
    // A std::string cannot be built from a null pointer, hence the test on Get().
    return text.Get() ? text.Get() : "";
}

// "%.9g": every float reads back to the same bits.
std::string F(float v) { return Format("%.9g", (double)v); }

// One weighted vertex is enough. Both model writers ask this before adding the weights section, so
// they leave it out for the same surfaces.
bool Skinned(const Surface& s) {
    for (const Vertex& v : s.mesh.vertices)
        if (v.weight_count > 0) return true;
    return false;
}

// Counts weights, not vertices: two vertices with 2 and 3 weights give 5. This must equal the
// number of records WriteModelContainer puts in VERTEX_WEIGHTS, which has no count of its own.
int WeightCount(const Surface& s) {
    int n = 0;
    for (const Vertex& v : s.mesh.vertices) n += v.weight_count;
    return n;
}

// The slots a material fills, in slot order: (slot name, path).
std::vector<std::pair<std::string, std::string>> Slots(const Material& m) {
    std::vector<std::pair<std::string, std::string>> slots;
    // Both model writers go through here, so XML and container list the same slots in the same
    // order. An empty path leaves its slot out.
    if (!m.diffuse.empty()) slots.emplace_back("diffuse_map", m.diffuse);
    if (!m.glow.empty()) slots.emplace_back("glow_map", m.glow);
    return slots;
}

}  // namespace

std::string Error::Text() const { return Format("%s:%d: %s", file.c_str(), line, message.c_str()); }

// Frames finished segments: sizes stand in front of the data, so each segment's bytes have to be
// complete before this is called.
std::vector<uint8_t> WriteContainer(const std::vector<Segment>& segments) {
    Bytes b;
    b.Text("OSTREL_CONTAINER");
    b.Text("VERSION");
    b.U32(1);
    b.Text("FILE_SIZE");
    b.U32(0);
    for (const Segment& s : segments) {
        b.Text("SEGMENT");
        // The outer size covers the name, its zero byte and the data; the inner length field and
        // the end mark are not counted. The 12-byte INFO of a model gives 4 + 1 + 12 = 17.
        b.U32((uint32_t)(s.name.size() + 1 + s.data.size()));
        b.Text(s.name);
        b.U32((uint32_t)s.data.size());
        b.out.insert(b.out.end(), s.data.begin(), s.data.end());
        b.Text("SEGMENT_END");
    }
    b.Text("CONTAINER_END");
    return b.out;
}

// The text form of what WriteModelContainer writes in binary. Sections refer to each other by name
// here, so a change to one form usually needs its match in the other.
std::string WriteModelXml(const BuiltModel& model) {
    std::string x = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\n";
    x += " <array id=\"INFO\">\n  <node id=\"format\" version=\"0.9.2\" />\n";
    x += "  <node id=\"coordinate_system\" left=\"-x\" up=\"-y\" forward=\"+z\" />\n </array>\n\n";
    x += " <array id=\"MATERIALS\">\n";
    for (const Material& m : model.materials) {
        x += "  <node id=\"" + m.name + "\" \n";
        for (const auto& slot : Slots(m)) x += "   " + slot.first + "=\"" + slot.second + "\" \n";
        if (m.self_illuminated) x += "   tags=\"SELF_ILLUMINATED\" \n";
        x += "  />\n";
    }
    x += " </array>\n\n";
    if (!model.bones.empty()) {
        x += " <array id=\"SKELETON\" name=\"" + model.skeleton_name + "\">\n";
        for (const Bone& bone : model.bones) {
            x += "  <node id=\"" + bone.name + "\" ";
            // A root bone simply lacks the attribute, while the container writes an empty text in
            // its place.
            if (!bone.parent_name.empty()) x += "parent=\"" + bone.parent_name + "\" ";
            x += "\n";
            // bind holds 16 floats row by row and the attribute names count from 1: r = 1, c = 2
            // is bind[6], written as m23.
            for (int r = 0; r < 4; ++r) {
                x += "   ";
                for (int c = 0; c < 4; ++c) x += Format("m%d%d=\"", r + 1, c + 1) + F(bone.bind[r * 4 + c]) + "\" ";
                x += "\n";
            }
            x += "  />\n";
        }
        x += " </array>\n\n";
    }
    x += " <array id=\"SURFACES\">\n";
    for (const Surface& s : model.surfaces)
        x += "  <node id=\"" + s.name + "\" primitive_format=\"TRIANGLES\" material=\"" + s.material + "\" />\n";
    x += " </array>\n\n";
    // A surface's arrays are tied to it by the name inside their ids, so surface names have to
    // differ within a model.
    for (const Surface& s : model.surfaces) {
        const std::vector<Vertex>& vs = s.mesh.vertices;
        x += " <array id=\"SURFACE_" + s.name + "_POSITIONS\">\n";
        for (const Vertex& v : vs)
            x += "  <node x=\"" + F(v.p[0]) + "\" y=\"" + F(v.p[1]) + "\" z=\"" + F(v.p[2]) + "\" />\n";
        x += " </array>\n\n <array id=\"SURFACE_" + s.name + "_NORMALS\">\n";
        for (const Vertex& v : vs)
            x += "  <node x=\"" + F(v.n[0]) + "\" y=\"" + F(v.n[1]) + "\" z=\"" + F(v.n[2]) + "\" />\n";
        x += " </array>\n\n <array id=\"SURFACE_" + s.name + "_TEXTURE_COORDINATES_0\">\n";
        for (const Vertex& v : vs) x += "  <node u=\"" + F(v.uv[0]) + "\" v=\"" + F(v.uv[1]) + "\" />\n";
        x += " </array>\n\n <array id=\"SURFACE_" + s.name + "_INDICES\">\n";
        for (uint32_t i : s.mesh.indices) x += Format("  <node i=\"%u\" />\n", i);
        x += " </array>\n\n";
        if (Skinned(s)) {
            x += " <array id=\"SURFACE_" + s.name + "_VERTEX_WEIGHTS\">\n";
            // One node per weight, not per vertex: a vertex with three weights gives three nodes
            // with the same vi.
            for (size_t i = 0; i < vs.size(); ++i)
                for (int k = 0; k < vs[i].weight_count; ++k)
                    x += Format("  <node vi=\"%zu\" bi=\"%d\" w=\"", i, vs[i].bone[k]) + F(vs[i].weight[k]) + "\" />\n";
            x += " </array>\n\n";
        }
    }
    x += "</root>\n";
    return x;
}

// Gathers the segments first and frames them in one go at the end. A list that is empty gets no
// segment at all rather than one with count 0.
std::vector<uint8_t> WriteModelContainer(const BuiltModel& model) {
    std::vector<Segment> segments;
    Bytes info;
    info.Text("VERSION");
    info.U32(2);
    segments.push_back({"INFO", info.out});
    if (!model.materials.empty()) {
        Bytes b;
        b.U32((uint32_t)model.materials.size());
        for (const Material& m : model.materials) {
            b.Text(m.name);
            // The tags text is written even when empty, so that each material record has the same
            // fields; the XML drops the attribute instead.
            b.Text(m.self_illuminated ? "SELF_ILLUMINATED" : "");
            auto slots = Slots(m);
            b.U32((uint32_t)slots.size());
            for (const auto& slot : slots) {
                b.Text(slot.first);
                b.Text(slot.second);
            }
        }
        segments.push_back({"MATERIALS", b.out});
    }
    if (!model.surfaces.empty()) {
        Bytes b;
        b.U32((uint32_t)model.surfaces.size());
        for (const Surface& s : model.surfaces) {
            b.Text(s.name);
            b.Text(s.material);
            // These three counts are the only lengths a reader gets for the SURFACE_i_ segments
            // below, which hold bare arrays.
            b.U32((uint32_t)s.mesh.vertices.size());
            b.U32((uint32_t)s.mesh.indices.size());
            b.U32((uint32_t)WeightCount(s));
        }
        segments.push_back({"SURFACES", b.out});
    }
    if (!model.bones.empty()) {
        Bytes b;
        b.Text(model.skeleton_name);
        b.U32((uint32_t)model.bones.size());
        for (const Bone& bone : model.bones) {
            b.Text(bone.name);
            b.Text(bone.parent_name);
            // Same row by row order as the m11 to m44 attributes of the XML.
            for (float f : bone.bind) b.F32(f);
        }
        segments.push_back({"SKELETON", b.out});
    }
    for (size_t i = 0; i < model.surfaces.size(); ++i) {
        const std::vector<Vertex>& vs = model.surfaces[i].mesh.vertices;
        // Numbered by position in the SURFACES segment, not named as in the XML: the first
        // surface's indices are SURFACE_0_INDICES.
        const std::string prefix = Format("SURFACE_%zu_", i);
        Bytes indices, positions, normals, uvs, weights;
        // Indices are 16 bits wide here and 32 in the mesh, so they must not exceed 65535 to come
        // through unchanged.
        for (uint32_t index : model.surfaces[i].mesh.indices) indices.U16((uint16_t)index);
        for (size_t v = 0; v < vs.size(); ++v) {
            for (float f : vs[v].p) positions.F32(f);
            for (float f : vs[v].n) normals.F32(f);
            for (float f : vs[v].uv) uvs.F32(f);
            // A record is 8 bytes: bone, vertex, weight. Records run by vertex and then by k, the
            // same order as the XML nodes.
            for (int k = 0; k < vs[v].weight_count; ++k) {
                weights.U16((uint16_t)vs[v].bone[k]);
                weights.U16((uint16_t)v);
                weights.F32(vs[v].weight[k]);
            }
        }
        segments.push_back({prefix + "INDICES", indices.out});
        segments.push_back({prefix + "POSITIONS", positions.out});
        segments.push_back({prefix + "NORMALS", normals.out});
        segments.push_back({prefix + "TEXTURE_COORDINATES_0", uvs.out});
        if (Skinned(model.surfaces[i])) segments.push_back({prefix + "VERTEX_WEIGHTS", weights.out});
    }
    return WriteContainer(segments);
}

namespace {

// Fixes the order of a key's eight numbers, and with it the flag bits of delta frames: bits 0 to 2
// are t, 3 to 6 are q and 7 is s.
void KeyValues(const Key& k, float out[8]) {
    const float v[8] = {k.t[0], k.t[1], k.t[2], k.q[0], k.q[1], k.q[2], k.q[3], k.s};
    memcpy(out, v, sizeof v);
}

}  // namespace

std::vector<uint8_t> WriteAnimContainer(const BuiltModel& model, const Clip& clip, bool delta) {
    std::vector<Segment> segments;
    Bytes info;
    info.Text("version");
    info.U32(1);
    info.Text("animation_name");
    info.Text(clip.name);
    info.Text("frames_per_second");
    info.U32((uint32_t)clip.fps);
    info.Text("skeleton");
    info.Text(model.skeleton_name);
    segments.push_back({"INFO", info.out});
    Bytes bones;
    bones.U32((uint32_t)model.bones.size());
    // Keys carry no bone number, so the keys of a frame have to follow this order.
    for (const Bone& b : model.bones) bones.Text(b.name);
    segments.push_back({"BONES", bones.out});
    Bytes frames;
    frames.Text("compression_method");
    frames.Text(delta ? "COMPRESSED_DELTA" : "UNCOMPRESSED");
    frames.U32((uint32_t)clip.keys.size());
    for (size_t f = 0; f < clip.keys.size(); ++f) {
        frames.U32((uint32_t)f);
        // Set anew for each frame: differences run from one key to the next within a frame, not
        // from frame to frame, so a frame can be decoded without the ones before it.
        float previous[8] = {0, 0, 0, 1, 0, 0, 0, 1};  // the identity key
        for (const Key& key : clip.keys[f]) {
            float v[8];
            KeyValues(key, v);
            // Uncompressed keys have no flag byte, just eight floats, 32 bytes.
            if (!delta) {
                for (float x : v) frames.F32(x);
                continue;
            }
            uint8_t flags = 0;
            // Compares bits, not values, so 0.0 and -0.0 count as different and the key is
            // restored exactly.
            for (int i = 0; i < 8; ++i)
                if (memcmp(&v[i], &previous[i], 4) != 0) flags |= (uint8_t)(1u << i);
            frames.U8(flags);
            // The changed numbers are stored whole, not as differences. If only t[0] changed,
            // flags is 1 and the key takes 1 + 4 = 5 bytes; an unchanged key takes 1.
            for (int i = 0; i < 8; ++i)
                if (flags & (1u << i)) frames.F32(v[i]);
            // The next key is compared with this one, so all eight numbers are carried over,
            // changed or not.
            memcpy(previous, v, sizeof v);
        }
    }
    segments.push_back({"FRAMES", frames.out});
    return WriteContainer(segments);
}

// Attributes come out in table order, whatever the order of the clips, and a clip whose name is
// not in the table gets none.
std::string WriteActorKeys(const BuiltModel& model) {
    // The renderer keys an actor type names its model and animations with.
    static const struct {
        const char* clip;
        const char* key;
    } kKeys[] = {
        {"walk-forward", "walk_forward_animation"},
        {"walk-back", "walk_backward_animation"},
        {"walk-left", "walk_left_animation"},
        {"walk-right", "walk_right_animation"},
        {"idle", "idle_animation"},
        {"hit-1", "hit_animation"},
        {"recoil", "recoil_animation"},
        {"reload", "reload_animation"},
        {"death-1", "death_animation"},
        {"deploy", "walk_forward_animation"},
        {"death", "death_animation"},
    };
    const std::string base = model.res_folder + "/" + model.name;
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n <array id=\"ACTOR\">\n";
    // The element stays open until the end of the function so that the loops can append attributes
    // to it.
    x += "  <node id=\"PARAMETERS\" model_idle=\"" + base + ".xml\"";
    for (const auto& k : kKeys) {
        for (const Clip& clip : model.clips) {
            // The file name has to match the one Collect gives the clip's .anim file.
            if (clip.name == k.clip) x += Format("\n   %s=\"%s-%s.anim\"", k.key, base.c_str(), clip.name.c_str());
        }
    }
    for (const Clip& clip : model.clips) {
        // Seconds per cycle over distance per cycle: 1.2 s for 3 units gives 0.4. The test on the
        // distance also keeps out a division by zero for a walk without one.
        if (clip.name == "walk-forward" && clip.distance_per_cycle > 0)
            x += "\n   move_animation_playback_speed=\"" + F(clip.cycle_seconds / clip.distance_per_cycle) + "\"";
    }
    x += " />\n </array>\n</root>\n";
    return x;
}

}  // namespace vqmodel
