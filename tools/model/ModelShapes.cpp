// The shapes a part can be: boxes, bevelled boxes, cylinders, capsules and planks. Every shape is
// convex and centred on the origin, so a triangle faces outward when its normal points away from
// the origin; that is how each one is turned.
#include <math.h>

#include <algorithm>
#include <array>

#include "ModelRig.h"

namespace vqmodel {

namespace {

// Appends vertices and indices to a mesh that it borrows, so the mesh must outlive the builder. It
// does not merge equal vertices, which lets neighbouring facets keep different normals at the same
// point.
class MeshBuilder {
public:
    explicit MeshBuilder(Mesh* mesh) : mesh_(mesh) {}

    uint32_t Add(const double p[3], const double n[3], double u, double v) {
        Vertex out;
        for (int k = 0; k < 3; ++k) {
            out.p[k] = (float)p[k];
            out.n[k] = (float)n[k];
        }
        out.uv[0] = (float)u;
        out.uv[1] = (float)v;
        mesh_->vertices.push_back(out);
        return (uint32_t)mesh_->vertices.size() - 1;
    }

    // A triangle turned to face away from the origin, stored in the engine's winding (i0, i2, i1).
    void Triangle(uint32_t a, uint32_t b, uint32_t c) {
        // These pointers stay valid because only indices are appended here; adding a vertex could
        // move the array.
        const float* p0 = mesh_->vertices[a].p;
        const float* p1 = mesh_->vertices[b].p;
        const float* p2 = mesh_->vertices[c].p;
        double e1[3], e2[3], n[3], centre[3];
        for (int k = 0; k < 3; ++k) {
            e1[k] = (double)p1[k] - p0[k];
            e2[k] = (double)p2[k] - p0[k];
            centre[k] = ((double)p0[k] + p1[k] + p2[k]) / 3.0;
        }
        // The cross product of the edges is compared with the triangle's centre. For (1,0,0),
        // (0,1,0), (0,0,1) it is (1,1,1), which points the same way as the centre, so b and c are
        // not swapped.
        n[0] = e1[1] * e2[2] - e1[2] * e2[1];
        n[1] = e1[2] * e2[0] - e1[0] * e2[2];
        n[2] = e1[0] * e2[1] - e1[1] * e2[0];
        if (n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2] < 0) std::swap(b, c);
        mesh_->indices.push_back(a);
        mesh_->indices.push_back(c);
        mesh_->indices.push_back(b);
    }

    // A flat convex polygon with its own vertices and the facet normal.
    void Polygon(const std::vector<std::array<double, 3>>& points, const std::vector<std::array<double, 2>>& uvs) {
        // Newell's sum over all the edges gives a normal even when some points coincide, where the
        // cross product of two chosen edges might be zero.
        double n[3] = {0, 0, 0};
        for (size_t i = 0; i < points.size(); ++i) {
            const auto& a = points[i];
            const auto& b = points[(i + 1) % points.size()];
            n[0] += (a[1] - b[1]) * (a[2] + b[2]);
            n[1] += (a[2] - b[2]) * (a[0] + b[0]);
            n[2] += (a[0] - b[0]) * (a[1] + b[1]);
        }
        const double l = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A polygon without area adds nothing. That is how the edge and corner facets of a box
        // with a bevel of 0 disappear.
        if (l <= 0) return;
        double c[3] = {0, 0, 0};
        for (const auto& p : points)
            for (int k = 0; k < 3; ++k) c[k] += p[k];
        // The sum of the points is enough in place of their mean, as only the sign of the product
        // matters.
        const double sign = n[0] * c[0] + n[1] * c[1] + n[2] * c[2] < 0 ? -1.0 : 1.0;
        for (double& x : n) x *= sign / l;
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < points.size(); ++i) ids.push_back(Add(points[i].data(), n, uvs[i][0], uvs[i][1]));
        // A fan from the first point, which needs a convex outline: four points give the triangles
        // 0, 1, 2 and 0, 2, 3. Triangle settles the winding of each, so the points may run either
        // way round.
        for (size_t i = 1; i + 1 < ids.size(); ++i) Triangle(ids[0], ids[i], ids[i + 1]);
    }

private:
    Mesh* mesh_;
};

// Texture coordinates of a point on a face whose normal runs along `axis`.
std::array<double, 2> FaceUv(const std::array<double, 3>& p, int axis, const double half[3], double scale) {
    const int a = axis == 0 ? 1 : 0, b = axis == 2 ? 1 : 2;
    // A positive scale ties the texture to model units, so the coordinates may be negative or
    // exceed 1. Otherwise the face is stretched over 0 to 1: with a half size of 2, p = 1 maps to
    // 0.75. A face of no width gets 0.
    if (scale > 0) return {p[a] * scale, p[b] * scale};
    return {half[a] > 0 ? (p[a] + half[a]) / (2 * half[a]) : 0, half[b] > 0 ? (p[b] + half[b]) / (2 * half[b]) : 0};
}

// A box cut into `cuts` slices along `along`; every face is a grid of quads with one normal.
void Box(MeshBuilder* mb, const double half[3], int along, int cuts, double scale) {
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = -1; side <= 1; side += 2) {
            const int a = axis == 0 ? 1 : 0, b = axis == 2 ? 1 : 2;
            // Only faces that contain the `along` axis are cut; the two end faces stay single
            // quads. Four cuts give 4 * 4 + 2 = 18 quads.
            const int na = a == along ? cuts : 1, nb = b == along ? cuts : 1;
            for (int i = 0; i < na; ++i) {
                for (int j = 0; j < nb; ++j) {
                    std::vector<std::array<double, 3>> quad;
                    std::vector<std::array<double, 2>> uvs;
                    // The corners go round the outline, because Polygon needs a loop that does not
                    // cross itself.
                    const int corners[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
                    for (const auto& c : corners) {
                        std::array<double, 3> p;
                        p[axis] = side * half[axis];
                        // Runs from -half to +half in equal steps: a half size of 3 in four cuts
                        // gives -3, -1.5, 0, 1.5 and 3.
                        p[a] = -half[a] + 2 * half[a] * c[0] / na;
                        p[b] = -half[b] + 2 * half[b] * c[1] / nb;
                        quad.push_back(p);
                        uvs.push_back(FaceUv(p, axis, half, scale));
                    }
                    mb->Polygon(quad, uvs);
                }
            }
        }
    }
}

// Builds 6 faces, 12 edge strips and 8 corner triangles. All take their points from the same
// helper, so neighbouring pieces meet at exactly equal positions.
void BevelBox(MeshBuilder* mb, const double half[3], double bevel, double scale) {
    double in[3];
    // A bevel larger than a half size stops at the centre plane instead of turning the face inside
    // out.
    for (int k = 0; k < 3; ++k) in[k] = fmax(0.0, half[k] - bevel);
    // The point near corner `s` that lies on the face of axis `full`: full size on that axis,
    // drawn in on the other two. With half sizes (1, 2, 3), a bevel of 0.25, full = 1 and signs
    // (1, 1, -1) it is (0.75, 2, -2.75).
    auto point = [&](int full, const int s[3]) {
        std::array<double, 3> p;
        for (int k = 0; k < 3; ++k) p[k] = s[k] * (k == full ? half[k] : in[k]);
        return p;
    };
    auto uvs = [&](const std::vector<std::array<double, 3>>& ps, int axis) {
        std::vector<std::array<double, 2>> out;
        for (const auto& p : ps) out.push_back(FaceUv(p, axis, half, scale));
        return out;
    };
    // Faces.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = -1; side <= 1; side += 2) {
            const int a = axis == 0 ? 1 : 0, b = axis == 2 ? 1 : 2;
            std::vector<std::array<double, 3>> quad;
            const int signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& sg : signs) {
                int s[3];
                s[axis] = side;
                s[a] = sg[0];
                s[b] = sg[1];
                quad.push_back(point(axis, s));
            }
            mb->Polygon(quad, uvs(quad, axis));
        }
    // Edges: between the faces of axes i and j, along the third.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
            // The three axis numbers add up to 3, so this is the one that remains.
            const int k = 3 - i - j;
            for (int si = -1; si <= 1; si += 2)
                for (int sj = -1; sj <= 1; sj += 2) {
                    std::vector<std::array<double, 3>> quad;
                    for (int sk : {-1, 1}) {
                        int s[3];
                        s[i] = si;
                        s[j] = sj;
                        s[k] = sk;
                        quad.push_back(point(i, s));
                    }
                    // The second pair runs backwards so that the four points form a loop and not a
                    // bow tie.
                    for (int sk : {1, -1}) {
                        int s[3];
                        s[i] = si;
                        s[j] = sj;
                        s[k] = sk;
                        quad.push_back(point(j, s));
                    }
                    // A strip takes its texture coordinates from the projection of its first face,
                    // axis i.
                    mb->Polygon(quad, uvs(quad, i));
                }
        }
    // Corners.
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2)
            for (int sz = -1; sz <= 1; sz += 2) {
                const int s[3] = {sx, sy, sz};
                // Each corner is closed by one point from each of the three faces that meet there.
                std::vector<std::array<double, 3>> tri = {point(0, s), point(1, s), point(2, s)};
                mb->Polygon(tri, uvs(tri, 2));
            }
}

// A cylinder or capsule along z: `around` sides, rings along the body, smooth sides.
void Round(MeshBuilder* mb, const double half[3], int around, bool capsule, double scale) {
    const double rx = half[0], ry = half[1];
    // The cap's height is limited by both radii and by the half length, so the capsule keeps to
    // its given size. Half sizes of (1, 1, 0.5) give a cap of 0.5 and no straight part.
    const double cap = capsule ? fmin(fmin(rx, ry), half[2]) : 0.0;
    const double body = half[2] - cap;
    const int cap_rings = capsule ? std::max(2, around / 4) : 0;
    // Rings from the top (-z) to the bottom (+z): (z offset on the axis, radius factor, normal z).
    struct Ring {
        // `z` and `r` place the ring; `nz` and `nr` are the shares of its normal along the axis
        // and outwards.
        double z, r, nz, nr;
    };
    std::vector<Ring> rings;
    // Starts at the pole, where the radius is 0, and stops short of full width, because the first
    // body ring supplies that.
    for (int i = 0; i < cap_rings; ++i) {
        const double a = M_PI / 2 * i / cap_rings;  // from the pole
        rings.push_back({-body - cap * cos(a), sin(a), -cos(a), sin(a)});
    }
    // Rows about as tall as the sides are wide; none for a capsule without a straight part.
    const double rows = body > 1e-9 ? 2 * body / (2 * M_PI * fmax(rx, ry) / around) : 0;
    // The limit is applied before rounding, so a very long thin body cannot overflow the integer.
    const int body_rows = body > 1e-9 ? std::max(1, (int)lround(std::min(rows, 256.0))) : 0;
    // Without a straight part, one ring at z = 0 remains as the equator that both caps share.
    for (int i = 0; i <= body_rows; ++i) rings.push_back({body_rows ? -body + 2 * body * i / body_rows : 0.0, 1, 0, 1});
    // Starts at 1 because the last body ring is already the cap's rim. At the pole cos gives a
    // tiny value and not quite 0, hence the 1e-9 tests further down.
    for (int i = 1; i <= cap_rings; ++i) {
        const double a = M_PI / 2 * i / cap_rings;
        rings.push_back({body + cap * sin(a), cos(a), sin(a), cos(a)});
    }
    const double length = 2 * half[2];
    std::vector<std::vector<uint32_t>> ids(rings.size());
    for (size_t r = 0; r < rings.size(); ++r) {
        // One vertex more than there are sides: the last repeats the first position with u = 1, so
        // the texture does not run backwards across the closing side.
        for (int s = 0; s <= around; ++s) {
            const double a = 2 * M_PI * s / around;
            const double c = cos(a), sn = sin(a);
            const double p[3] = {rx * rings[r].r * c, ry * rings[r].r * sn, rings[r].z};
            // The side normal of an ellipse, tilted by the cap's ring.
            double n[3] = {c * ry, sn * rx, 0};
            // The radii are crossed over because an ellipse is flattest across its long axis. With
            // rx = 2 and ry = 1, the normal at 45 degrees is about (0.447, 0.894).
            const double side = sqrt(n[0] * n[0] + n[1] * n[1]);
            n[0] = side > 0 ? n[0] / side * rings[r].nr : 0;
            n[1] = side > 0 ? n[1] / side * rings[r].nr : 0;
            n[2] = rings[r].nz;
            const double l = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (double& x : n) x /= l;
            const double u = (double)s / around;
            const double v = scale > 0 ? (p[2] + half[2]) * scale : (p[2] + half[2]) / length;
            // Under a positive scale u follows the circumference of a circle with the larger
            // radius, so on an ellipse it is an approximation.
            ids[r].push_back(mb->Add(p, n, scale > 0 ? u * 2 * M_PI * fmax(rx, ry) * scale : u, v));
        }
    }
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int s = 0; s < around; ++s) {
            const uint32_t a = ids[r][(size_t)s], b = ids[r][(size_t)s + 1], c = ids[r + 1][(size_t)s + 1],
                           d = ids[r + 1][(size_t)s];
            // At a pole the ring's vertices share one place, so one triangle of each quad would
            // have no area; it is left out and the other closes the cap.
            if (rings[r].r > 1e-9) mb->Triangle(a, b, c);
            if (rings[r + 1].r > 1e-9) mb->Triangle(a, c, d);
        }
    // The flat ends get vertices of their own through Polygon, which keeps the rim sharp against
    // the smooth side. Their texture is a circle inside the unit square, whatever the scale.
    if (!capsule) {
        for (int side = -1; side <= 1; side += 2) {
            std::vector<std::array<double, 3>> disc;
            std::vector<std::array<double, 2>> uvs;
            // Stops before a full turn, since Polygon joins the last point to the first itself.
            for (int s = 0; s < around; ++s) {
                const double a = 2 * M_PI * s / around;
                disc.push_back({rx * cos(a), ry * sin(a), side * half[2]});
                uvs.push_back({0.5 + 0.5 * cos(a), 0.5 + 0.5 * sin(a)});
            }
            mb->Polygon(disc, uvs);
        }
    }
}

}  // namespace

// The size is the full extent on each axis, halved for the builders. The result is centred on the
// origin, which the outward tests depend on, so a shape is moved only afterwards, with PlaceMesh.
Mesh MakeShape(const ShapeParams& params) {
    Mesh mesh;
    MeshBuilder mb(&mesh);
    double half[3];
    for (int k = 0; k < 3; ++k) half[k] = params.size[k] * 0.5;
    switch (params.kind) {
        case ShapeKind::kBox:
            // With a single cut the choice of axis makes no difference.
            Box(&mb, half, 0, 1, params.uv_scale);
            break;
        case ShapeKind::kPlank: {
            int along = 0;
            // The plank is cut along its longest axis; on a tie the lower axis wins, so a size of
            // (2, 2, 1) is cut along x.
            for (int k = 1; k < 3; ++k)
                if (half[k] > half[along]) along = k;
            // At least one cut, because Box divides by this number.
            Box(&mb, half, along, std::max(1, params.segments), params.uv_scale);
            break;
        }
        case ShapeKind::kBevelBox:
            BevelBox(&mb, half, params.bevel, params.uv_scale);
            break;
        case ShapeKind::kCylinder:
            // Fewer than three sides would enclose no volume.
            Round(&mb, half, std::max(3, params.segments), false, params.uv_scale);
            break;
        case ShapeKind::kCapsule:
            Round(&mb, half, std::max(3, params.segments), true, params.uv_scale);
            break;
    }
    return mesh;
}

// Rotates about the origin first and then moves. Normals are only rotated; the matrix has no
// scale, so they keep their length and the winding stays valid.
void PlaceMesh(Mesh* mesh, const float rotate_degrees[3], const float translate[3]) {
    float r[16];
    EulerToMatrix(rotate_degrees, r);
    for (Vertex& v : mesh->vertices) {
        // The results wait in temporaries because each row reads all three old components.
        float p[3], n[3];
        for (int i = 0; i < 3; ++i) {
            p[i] = (float)((double)r[i * 4] * v.p[0] + (double)r[i * 4 + 1] * v.p[1] + (double)r[i * 4 + 2] * v.p[2] +
                           translate[i]);
            n[i] = (float)((double)r[i * 4] * v.n[0] + (double)r[i * 4 + 1] * v.n[1] + (double)r[i * 4 + 2] * v.n[2]);
        }
        for (int i = 0; i < 3; ++i) {
            v.p[i] = p[i];
            v.n[i] = n[i];
        }
    }
}

}  // namespace vqmodel
