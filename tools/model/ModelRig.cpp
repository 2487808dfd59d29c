// Bones, keys and poses: bind frames from head and tail, the keys relative to the bind, the walk
// generator and the builder's own forward kinematics.
#include <math.h>
#include <string.h>

#include "ModelRig.h"

namespace vqmodel {

// Matrices here are row by row, m[row * 4 + column], and act on column vectors, so a translation
// sits in m[3], m[7] and m[11].
void MatIdentity(float m[16]) {
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// The product is built in `r` and copied last, so `out` may be one of the inputs; PoseAt relies on
// this. The sums run in double to lose less precision.
void MatMul(const float a[16], const float b[16], float out[16]) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += (double)a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = (float)s;
        }
    memcpy(out, r, sizeof r);
}

// Gauss-Jordan elimination on the matrix with the identity at its right: once the left half has
// become the identity, the right half is the inverse. A singular matrix gives the identity and
// false.
bool MatInvert(const float m[16], float out[16]) {
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j) a[i][j] = j < 4 ? m[i * 4 + j] : (j - 4 == i ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        // The largest entry of the column becomes the pivot. A quarter turn about z has 0 at m[0]
        // and could not be divided without this row swap.
        for (int r = c + 1; r < 4; ++r)
            if (fabs(a[r][c]) > fabs(a[pivot][c])) pivot = r;
        if (fabs(a[pivot][c]) < 1e-12) {
            MatIdentity(out);
            return false;
        }
        for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[pivot][j]);
        // Copied first, because the loop below overwrites a[c][c] itself when j reaches c; `f` is
        // copied for the same reason.
        const double d = a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const double f = a[r][c];
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[i * 4 + j] = (float)a[i][j + 4];
    return true;
}

// The quaternion is in the order w, x, y, z and must have unit length. For (0.7071, 0, 0, 0.7071),
// m[1] comes to -1 and m[4] to 1: a quarter turn that takes +x to +y.
void QuatToMatrix(const float q[4], float m[16]) {
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    MatIdentity(m);
    m[0] = (float)(1 - 2 * (y * y + z * z));
    m[1] = (float)(2 * (x * y - w * z));
    m[2] = (float)(2 * (x * z + w * y));
    m[4] = (float)(2 * (x * y + w * z));
    m[5] = (float)(1 - 2 * (x * x + z * z));
    m[6] = (float)(2 * (y * z - w * x));
    m[8] = (float)(2 * (x * z - w * y));
    m[9] = (float)(2 * (y * z + w * x));
    m[10] = (float)(1 - 2 * (x * x + y * y));
}

void MatFromKey(const Key& key, float out[16]) {
    QuatToMatrix(key.q, out);
    for (int r = 0; r < 3; ++r) {
        // Only the 3x3 part is scaled, so a point is scaled and rotated first and then moved by an
        // unscaled translation.
        for (int c = 0; c < 3; ++c) out[r * 4 + c] *= key.s;
        out[r * 4 + 3] = key.t[r];
    }
}

void EulerToMatrix(const float degrees[3], float m[16]) {
    const double k = M_PI / 180.0;
    const double cx = cos(degrees[0] * k), sx = sin(degrees[0] * k);
    const double cy = cos(degrees[1] * k), sy = sin(degrees[1] * k);
    const double cz = cos(degrees[2] * k), sz = sin(degrees[2] * k);
    // Rz x Ry x Rx: x first.
    MatIdentity(m);
    // With the angles (90, 0, 90), +y goes to +z under the x turn and stays there under the z
    // turn: m[9] is 1 while m[1] and m[5] are 0.
    m[0] = (float)(cz * cy);
    m[1] = (float)(cz * sy * sx - sz * cx);
    m[2] = (float)(cz * sy * cx + sz * sx);
    m[4] = (float)(sz * cy);
    m[5] = (float)(sz * sy * sx + cz * cx);
    m[6] = (float)(sz * sy * cx - cz * sx);
    m[8] = (float)(-sy);
    m[9] = (float)(cy * sx);
    m[10] = (float)(cy * cx);
}

// Shortest arc from +y to the direction; a direction along -y turns half a circle about z.
void FrameAlong(const double d[3], float m[16]) {
    MatIdentity(m);
    const double len = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A bone whose head and tail coincide has no direction and keeps the model's axes.
    if (len <= 0) return;
    const double y[3] = {d[0] / len, d[1] / len, d[2] / len};
    const double c = y[1];
    // Close to +y or -y the axis computed below shrinks to nothing and could not be normalised, so
    // both cases leave early.
    if (c > 1.0 - 1e-12) return;
    if (c < -1.0 + 1e-12) {
        m[0] = -1.0f;
        m[5] = -1.0f;
        return;
    }
    // Axis (0,1,0) x y = (y.z, 0, -y.x), normalised; Rodrigues' rotation of the unit axes.
    double ax = y[2], az = -y[0];
    const double an = sqrt(ax * ax + az * az);
    ax /= an;
    az /= an;
    // The arc lies between 0 and 180 degrees, so its sine is the positive root. For the direction
    // (1, 0, 0), c is 0 and az is -1, which makes the second column (1, 0, 0): +y lands on +x.
    const double s = sqrt(1.0 - c * c), t = 1.0 - c;
    const double r[3][3] = {
        {t * ax * ax + c, -s * az, t * ax * az}, {s * az, c, -s * ax}, {t * ax * az, s * ax, t * az * az + c}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i * 4 + j] = (float)r[i][j];
}

// The bone's length does not enter the bind, only its direction and its head.
void BoneBind(Bone* bone) {
    const double d[3] = {(double)bone->tail[0] - bone->head[0], (double)bone->tail[1] - bone->head[1],
                         (double)bone->tail[2] - bone->head[2]};
    FrameAlong(d, bone->bind);
    for (int r = 0; r < 3; ++r) bone->bind[r * 4 + 3] = bone->head[r];
}

// Uses the bind matrices alone, so BoneBind must have run on both the bone and its parent.
void RestOf(const std::vector<Bone>& bones, int b, float rest[16]) {
    if (bones[(size_t)b].parent < 0) {
        memcpy(rest, bones[(size_t)b].bind, 16 * sizeof(float));
        return;
    }
    float inverse[16];
    MatInvert(bones[(size_t)bones[(size_t)b].parent].bind, inverse);
    MatMul(inverse, bones[(size_t)b].bind, rest);
}

bool KeyFromMatrix(const float m[16], Key* key, float* scale_spread) {
    // The length of each column is the scale along that axis. Lengths of 2, 2 and 2.3 give a scale
    // of 2.1 and a spread of 0.2.
    double col[3];
    for (int c = 0; c < 3; ++c)
        col[c] = sqrt((double)m[c] * m[c] + (double)m[4 + c] * m[4 + c] + (double)m[8 + c] * m[8 + c]);
    const double s = (col[0] + col[1] + col[2]) / 3.0;
    double spread = 0;
    for (double c : col) spread = fmax(spread, fabs(c - s));
    if (scale_spread) *scale_spread = (float)spread;
    // Dividing by such a scale would be meaningless, so the key is left untouched; the spread has
    // already been stored.
    if (s <= 1e-9) return false;
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[i * 4 + j] / s;
    // Rotation matrix to quaternion (Shepperd), w kept non-negative.
    double w, x, y, z;
    const double trace = r[0][0] + r[1][1] + r[2][2];
    // Each branch takes its root from a component that is large enough to divide by. Half a turn
    // about x has a trace of -1 and takes the second branch: q is 4, x is 1 and w is 0.
    if (trace > 0) {
        const double q = sqrt(trace + 1.0) * 2;
        w = 0.25 * q;
        x = (r[2][1] - r[1][2]) / q;
        y = (r[0][2] - r[2][0]) / q;
        z = (r[1][0] - r[0][1]) / q;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const double q = sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]) * 2;
        w = (r[2][1] - r[1][2]) / q;
        x = 0.25 * q;
        y = (r[0][1] + r[1][0]) / q;
        z = (r[0][2] + r[2][0]) / q;
    } else if (r[1][1] > r[2][2]) {
        const double q = sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]) * 2;
        w = (r[0][2] - r[2][0]) / q;
        x = (r[0][1] + r[1][0]) / q;
        y = 0.25 * q;
        z = (r[1][2] + r[2][1]) / q;
    } else {
        const double q = sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]) * 2;
        w = (r[1][0] - r[0][1]) / q;
        x = (r[0][2] + r[2][0]) / q;
        y = (r[1][2] + r[2][1]) / q;
        z = 0.25 * q;
    }
    const double n = sqrt(w * w + x * x + y * y + z * z);
    // A quaternion and its negative are the same rotation, so flipping all four signs changes only
    // the form.
    if (w < 0) w = -w, x = -x, y = -y, z = -z;
    key->q[0] = (float)(w / n);
    key->q[1] = (float)(x / n);
    key->q[2] = (float)(y / n);
    key->q[3] = (float)(z / n);
    for (int i = 0; i < 3; ++i) {
        const double t = m[i * 4 + 3];
        key->t[i] = fabs(t) < 1e-6 ? 0.0f : (float)t;
    }
    // Values this close to whole are whole: identity keys stay exact and compress to one byte.
    for (float& v : key->q) {
        if (fabsf(v) < 1e-7f) v = 0.0f;
        if (fabsf(v - 1.0f) < 1e-7f) v = 1.0f;
    }
    key->s = fabs(s - 1.0) < 1e-6 ? 1.0f : (float)s;
    return true;
}

// Removing the rest transform makes a bone that stands in its bind pose come out as the identity
// key. PoseAt puts it back when it multiplies the bind by the key.
Key LocalKey(const std::vector<Bone>& bones, int b, const float local[16]) {
    float rest[16], inverse[16], l[16];
    RestOf(bones, b, rest);
    MatInvert(rest, inverse);
    MatMul(inverse, local, l);
    Key key;
    KeyFromMatrix(l, &key, nullptr);
    return key;
}

namespace {

// Frames a and b and the fraction between them, as the engine picks them.
void FrameSpan(const Clip& clip, int mode, float time, int* a, int* b, float* f) {
    // There must be at least one key. A clip lasts n / fps, which gives the last frame its own
    // span: four frames at 10 fps last 0.4 seconds. Mode 0 loops, so time 0.35 blends frame 3
    // halfway into frame 0; in other modes both indices are 3 and the pose holds.
    const int n = (int)clip.keys.size();
    const float duration = (float)n / clip.fps;
    float t = time;
    if (mode == 0) {
        t = fmodf(time, duration);
        *a = ((int)(clip.fps * time)) % n;
        *b = (*a + 1) % n;
    } else {
        int x = (int)(clip.fps * time);
        *a = x < 0 ? 0 : (x > n - 1 ? n - 1 : x);
        *b = *a + 1 > n - 1 ? n - 1 : *a + 1;
        t = time < 0 ? 0 : fminf(duration, time);
    }
    *f = clip.fps * t - (float)*a;
}

Key Interpolate(const Key& ka, const Key& kb, float f) {
    Key k;
    for (int i = 0; i < 3; ++i) k.t[i] = ka.t[i] * (1 - f) + kb.t[i] * f;
    k.s = ka.s * (1 - f) + kb.s * f;
    float c = 0;
    for (int i = 0; i < 4; ++i) c += ka.q[i] * kb.q[i];
    // Rounding can push the dot product of equal rotations just above 1, where acosf would return
    // NaN.
    const float theta = acosf(fminf(1.0f, fabsf(c)));
    const float s = sinf(theta);
    float w1 = 1 - f, w2 = f;
    // For nearly equal rotations the sine is too small to divide by, and the linear weights set
    // above serve instead.
    if (s > 0.000001f) {
        w1 = sinf((1 - f) * theta) / s;
        w2 = sinf(f * theta) / s;
    }
    // The angle was taken from the absolute dot product, so when the two quaternions point apart
    // the second is negated to follow the shorter way round.
    if (c < 0) w2 = -w2;
    for (int i = 0; i < 4; ++i) k.q[i] = w1 * ka.q[i] + w2 * kb.q[i];
    return k;
}

}  // namespace

// Returns one model-space matrix for each bone. `s` holds, for each bone, the transform that
// carries bind-pose points to the animated pose, and children build on their parent's entry. A
// clip without keys gives matrices of zeros, not identities.
std::vector<std::vector<float>> PoseAt(const BuiltModel& model, const Clip& clip, int mode, float time) {
    const size_t n = model.bones.size();
    std::vector<std::vector<float>> w(n, std::vector<float>(16));
    std::vector<std::vector<float>> s(n, std::vector<float>(16));
    if (clip.keys.empty()) return w;
    int a, b;
    float f;
    FrameSpan(clip, mode, time, &a, &b, &f);
    // Parents come before their children (checked when the skeleton is read).
    for (size_t i = 0; i < n; ++i) {
        const Bone& bone = model.bones[i];
        const Key& ka = clip.keys[(size_t)a][i];
        // With a single frame chosen, its key is used as it is, free of the rounding that blending
        // would add.
        Key k = a == b ? ka : Interpolate(ka, clip.keys[(size_t)b][i], f);
        float parent_s[16], l[16], inverse[16], t[16];
        if (bone.parent < 0)
            MatIdentity(parent_s);
        else
            memcpy(parent_s, s[(size_t)bone.parent].data(), sizeof parent_s);
        MatFromKey(k, l);
        MatInvert(bone.bind, inverse);
        // The parent's motion carries the child's bind frame along, and the key is then applied
        // within that frame.
        MatMul(parent_s, bone.bind, t);
        MatMul(t, l, t);
        memcpy(w[i].data(), t, sizeof t);
        // Taking the bind back out leaves only the motion, which is what the children need as
        // `parent_s`.
        MatMul(t, inverse, s[i].data());
    }
    return w;
}

}  // namespace vqmodel
