// The OBJ reader: the few statements our art sources use, read line by line from one buffer.
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <unordered_map>

#include "ModelTool.h"

namespace vqmodel {

namespace {

// One corner of the face being read, with its indices already resolved and checked against what
// the file has defined so far. After ReadIndex succeeds, v is never absent.
struct Corner {
    int64_t v, vt, vn;  // 0-based; -1 when absent
};

// Corners share an output vertex only when all three numbers match. Face 0 uses vn = -2 and face 5
// uses -7, so corners that rely on the face normal are not merged across faces.
struct CornerKey {
    int64_t v, vt, vn;  // vn < -1 names a face normal of its own (-2 - face)
    bool operator==(const CornerKey& o) const { return v == o.v && vt == o.vt && vn == o.vn; }
};

// Each step mixes in the previous hash, so swapping v and vt gives another result. Unsigned
// arithmetic wraps, which makes the negative values harmless; a collision costs time only, since
// operator== decides.
struct CornerHash {
    size_t operator()(const CornerKey& k) const {
        uint64_t h = (uint64_t)k.v * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t)k.vt * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= (uint64_t)k.vn * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return (size_t)h;
    }
};

// Works on one line at a time: Parse sets p_ and end_ to the line, the Read methods move p_
// forward and stop at end_. A false result means error_ is already filled in. Counters and arrays
// are not reset, so one parser reads one file.
class ObjParser {
public:
    ObjParser(const std::string& file, std::vector<Mesh>* meshes, Error* error)
        : file_(file), meshes_(meshes), error_(error) {}

    bool Parse(const char* text, size_t length);

private:
    // Returns false so that callers can fail and report in a single return statement.
    bool Fail(const std::string& message) {
        error_->file = file_;
        error_->line = line_;
        error_->message = message;
        return false;
    }
    // Counting '\r' as blank makes files with CRLF line ends read like the others.
    static bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
    void SkipBlanks() {
        while (p_ < end_ && Blank(*p_)) ++p_;
    }
    // Also moves p_ past blanks: on false, p_ stands on the first character of the next token.
    bool AtLineEnd() {
        SkipBlanks();
        return p_ >= end_ || *p_ == '#';
    }
    bool ReadFloat(float* out);
    bool ReadFloats(int count, int optional, std::vector<float>* into);
    bool ReadIndex(int64_t count, const char* what, int64_t* out);
    bool ReadFace();
    Mesh* CurrentMesh();

    std::string file_;
    std::vector<Mesh>* meshes_;
    Error* error_;
    // Cursor and end of the current line, both pointing into the caller's text, which has to
    // outlive Parse.
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    int line_ = 0;
    // Flat arrays with 3, 2 and 3 floats an entry, so normal i starts at vn_[i * 3].
    std::vector<float> v_, vt_, vn_;
    std::string material_;
    // Index into meshes_, or -1 when the mesh for material_ has not been looked up yet.
    int mesh_ = -1;
    // Faces finished so far; gives each face its own normal key.
    int64_t faces_ = 0;
    // corners_[i] belongs to (*meshes_)[i]. The two must grow together, and meshes_ has to be
    // empty when parsing starts.
    std::vector<std::unordered_map<CornerKey, uint32_t, CornerHash>> corners_;
    std::vector<Corner> face_;
};

bool ObjParser::ReadFloat(float* out) {
    SkipBlanks();
    // strtof needs a zero byte at the end, which the text of a line does not have; the copy keeps
    // it from reading on into what follows.
    char buffer[64];
    size_t n = 0;
    while (p_ < end_ && !Blank(*p_) && *p_ != '#' && n < sizeof buffer - 1) buffer[n++] = *p_++;
    buffer[n] = 0;
    if (n == 0) return Fail("a number is missing");
    char* stop;
    const float f = strtof(buffer, &stop);
    // strtof stops at the first character it cannot use, so for "1.5x" stop points at the x.
    if (*stop != 0) return Fail("'" + std::string(buffer) + "' is not a number");
    // strtof takes "inf" and "nan" and turns 1e999 into infinity; all of these are refused here.
    if (!isfinite(f)) return Fail("'" + std::string(buffer) + "' is not a finite number");
    *out = f;
    return true;
}

// `count` numbers, of which the last `optional` may be missing (taken as 0).
bool ObjParser::ReadFloats(int count, int optional, std::vector<float>* into) {
    for (int i = 0; i < count; ++i) {
        float f = 0;
        // A missing number is stored as 0 rather than skipped, since the flat arrays need full
        // entries: "vt 0.5" becomes 0.5, 0.
        if (i >= count - optional && AtLineEnd()) {
            into->push_back(0.0f);
            continue;
        }
        if (!ReadFloat(&f)) return false;
        into->push_back(f);
    }
    if (!AtLineEnd()) return Fail("too many numbers");
    return true;
}

// One index of a corner: 1-based, or negative counting back from the end.
bool ObjParser::ReadIndex(int64_t count, const char* what, int64_t* out) {
    const char* start = p_;
    bool negative = false;
    if (p_ < end_ && (*p_ == '-' || *p_ == '+')) negative = *p_++ == '-';
    int64_t value = 0;
    const char* digits = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
        // The value stops growing once it is past INT32_MAX, so a long run of digits cannot
        // overflow. The digits are still consumed, and the range check below refuses the number.
        if (value <= (int64_t)INT32_MAX) value = value * 10 + (*p_ - '0');
        ++p_;
    }
    if (p_ == digits) {
        // Goes back to the start of the token, sign included, to quote it whole in the message.
        const char* token_end = start;
        while (token_end < end_ && !Blank(*token_end) && *token_end != '#') ++token_end;
        return Fail("bad " + std::string(what) + " index '" + std::string(start, (size_t)(token_end - start)) + "'");
    }
    if (value == 0) return Fail(std::string(what) + " index 0 (indices start at 1)");
    if (value > (int64_t)INT32_MAX)
        return Fail(std::string(what) + " index beyond 2147483647 (the reader takes at most that many)");
    // With 8 defined, 8 and -1 both give 7, -8 gives 0, and 9 and -9 fall outside and are refused.
    const int64_t index = negative ? count - value : value - 1;
    if (index < 0 || index >= count)
        return Fail(std::string(what) + " index " + (negative ? "-" : "") + std::to_string(value) + " past the end (" +
                    std::to_string(count) + " defined)");
    *out = index;
    return true;
}

Mesh* ObjParser::CurrentMesh() {
    if (mesh_ < 0) {
        // Going back to an earlier material continues its mesh, so there is one mesh per material.
        // Faces before the first usemtl go to a mesh with an empty material.
        for (size_t i = 0; i < meshes_->size(); ++i)
            if ((*meshes_)[i].material == material_) mesh_ = (int)i;
        if (mesh_ < 0) {
            meshes_->emplace_back();
            meshes_->back().material = material_;
            corners_.emplace_back();
            mesh_ = (int)meshes_->size() - 1;
        }
    }
    // Points into the vector, so it holds only until another mesh is added; ReadFace asks anew for
    // each face.
    return &(*meshes_)[(size_t)mesh_];
}

bool ObjParser::ReadFace() {
    face_.clear();
    // Counts as of this line: a face can use only entries defined above it, and negative indices
    // count back from here.
    const int64_t nv = (int64_t)v_.size() / 3, nt = (int64_t)vt_.size() / 2, nn = (int64_t)vn_.size() / 3;
    while (!AtLineEnd()) {
        Corner c = {-1, -1, -1};
        if (!ReadIndex(nv, "vertex", &c.v)) return false;
        if (p_ < end_ && *p_ == '/') {
            ++p_;
            // In "3//7" a second slash follows at once, so vt stays -1 and the normal is read
            // next.
            if (p_ < end_ && *p_ != '/' && !Blank(*p_)) {
                if (!ReadIndex(nt, "texture coordinate", &c.vt)) return false;
            }
            if (p_ < end_ && *p_ == '/') {
                ++p_;
                if (!ReadIndex(nn, "normal", &c.vn)) return false;
            }
        }
        // Catches what is left stuck to a corner, such as "3x" or a fourth index in "3/1/2/5".
        if (p_ < end_ && !Blank(*p_) && *p_ != '#') return Fail("bad face corner");
        face_.push_back(c);
    }
    if (face_.size() < 3) return Fail("a face needs at least 3 vertices, this one has " + std::to_string(face_.size()));
    // Face normal in the file's axes (Newell), for corners without their own normal.
    double fn[3] = {0, 0, 0};
    // Sums over all edges, so three corners in a line at the start do not spoil the normal as a
    // single cross product would.
    for (size_t i = 0; i < face_.size(); ++i) {
        const float* a = &v_[(size_t)face_[i].v * 3];
        const float* b = &v_[(size_t)face_[(i + 1) % face_.size()].v * 3];
        fn[0] += ((double)a[1] - b[1]) * ((double)a[2] + b[2]);
        fn[1] += ((double)a[2] - b[2]) * ((double)a[0] + b[0]);
        fn[2] += ((double)a[0] - b[0]) * ((double)a[1] + b[1]);
    }
    const double fl = sqrt(fn[0] * fn[0] + fn[1] * fn[1] + fn[2] * fn[2]);
    // A face without area keeps the normal 0, 0, 0 instead of dividing by zero.
    if (fl > 0)
        for (double& x : fn) x /= fl;
    // Asked for only after the whole face has been checked, so a bad face creates no mesh.
    Mesh* mesh = CurrentMesh();
    auto& corners = corners_[(size_t)mesh_];
    uint32_t ids[3];
    std::vector<uint32_t> polygon;
    for (const Corner& c : face_) {
        const CornerKey key = {c.v, c.vt, c.vn >= 0 ? c.vn : -2 - faces_};
        auto found = corners.find(key);
        if (found != corners.end()) {
            polygon.push_back(found->second);
            continue;
        }
        if (mesh->vertices.size() >= (size_t)UINT32_MAX) return Fail("too many vertices");
        Vertex out;
        const float* p = &v_[(size_t)c.v * 3];
        double n[3] = {fn[0], fn[1], fn[2]};
        if (c.vn >= 0) {
            const float* m = &vn_[(size_t)c.vn * 3];
            const double l = sqrt((double)m[0] * m[0] + (double)m[1] * m[1] + (double)m[2] * m[2]);
            // Normals from the file are brought to unit length; one of length zero stays zero.
            for (int k = 0; k < 3; ++k) n[k] = l > 0 ? m[k] / l : 0;
        }
        // File axes are y-up: (x, y, z) becomes (x, z, -y).
        out.p[0] = p[0];
        out.p[1] = p[2];
        out.p[2] = -p[1];
        // The same change of axes as for the position. It is a pure rotation, so the length stays
        // 1.
        out.n[0] = (float)n[0];
        out.n[1] = (float)n[2];
        out.n[2] = (float)-n[1];
        if (c.vt >= 0) {
            out.uv[0] = vt_[(size_t)c.vt * 2];
            // Turns v upside down: 0.25 becomes 0.75. A corner without texture coordinates skips
            // this and keeps the uv of a new Vertex.
            out.uv[1] = 1.0f - vt_[(size_t)c.vt * 2 + 1];
        }
        const uint32_t id = (uint32_t)mesh->vertices.size();
        mesh->vertices.push_back(out);
        corners.emplace(key, id);
        polygon.push_back(id);
    }
    // A fan from the first corner, each triangle turned (i0, i2, i1) for the engine's winding.
    for (size_t i = 1; i + 1 < polygon.size(); ++i) {
        ids[0] = polygon[0];
        ids[1] = polygon[i + 1];
        ids[2] = polygon[i];
        mesh->indices.insert(mesh->indices.end(), ids, ids + 3);
    }
    // Must come after the corner keys are made, since they use the old number.
    ++faces_;
    return true;
}

bool ObjParser::Parse(const char* text, size_t length) {
    const char* at = text;
    const char* stop = text + length;
    while (at < stop) {
        // The search is bounded by length, so the text needs no zero byte at its end, and a last
        // line without '\n' is still read.
        const char* nl = (const char*)memchr(at, '\n', (size_t)(stop - at));
        p_ = at;
        end_ = nl ? nl : stop;
        at = nl ? nl + 1 : stop;
        // Counted before blank and comment lines are skipped, so that errors name the line an
        // editor shows, starting at 1.
        ++line_;
        if (AtLineEnd()) continue;
        const char* word = p_;
        while (p_ < end_ && !Blank(*p_) && *p_ != '#') ++p_;
        const std::string keyword(word, (size_t)(p_ - word));
        bool ok = true;
        if (keyword == "v") {
            // Keeps the vertex count within the largest index ReadIndex accepts.
            if (v_.size() / 3 >= (size_t)INT32_MAX) return Fail("more than 2147483647 vertices");
            ok = ReadFloats(3, 0, &v_);
            // A fourth (w) or colour numbers are not ours.
        } else if (keyword == "vt") {
            ok = ReadFloats(2, 1, &vt_);
        } else if (keyword == "vn") {
            ok = ReadFloats(3, 0, &vn_);
        } else if (keyword == "f") {
            ok = ReadFace();
        } else if (keyword == "usemtl") {
            SkipBlanks();
            const char* name = p_;
            while (p_ < end_ && *p_ != '#' && *p_ != '\r') ++p_;
            while (p_ > name && Blank(p_[-1])) --p_;
            material_.assign(name, (size_t)(p_ - name));
            if (material_.empty()) return Fail("usemtl without a name");
            // Only forgets the current mesh. The lookup waits for the next face, so a material
            // without faces leaves no empty mesh.
            mesh_ = -1;
        } else if (keyword == "o" || keyword == "g" || keyword == "s" || keyword == "mtllib") {
            // Objects, groups, smoothing and material libraries: the description says these.
        } else {
            // A statement the reader does not know stops it, rather than giving a mesh with parts
            // silently left out.
            return Fail("unknown keyword '" + keyword + "'");
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// The list is cleared first because the parser pairs meshes with its corner tables by index, and
// again on failure so that the caller gets no half-read meshes.
bool ReadObj(const char* text, size_t length, const std::string& file_name, std::vector<Mesh>* meshes, Error* error) {
    meshes->clear();
    ObjParser parser(file_name, meshes, error);
    if (!parser.Parse(text, length)) {
        meshes->clear();
        return false;
    }
    return true;
}

}  // namespace vqmodel
