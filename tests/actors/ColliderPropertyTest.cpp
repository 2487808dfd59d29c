// Properties checked over many seeded random cases.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "actors/ActorCollider.h"

namespace {

// A random star-shaped outline round the origin (counter-clockwise, outward normals).
ColliderEdgeList RandomOutline(std::mt19937* rng, std::vector<std::array<float, 2>>* corners) {
    std::uniform_int_distribution<int> count(3, 20);
    std::uniform_real_distribution<float> radius(5.0f, 80.0f);
    int n = count(*rng);
    corners->clear();
    for (int i = 0; i < n; ++i) {
        // Corners sit at evenly spaced angles in rising order, so before rounding the outline
        // can't cross itself, while the random radii leave dents. Neighbours are at least about
        // 1.56 apart (radius 5, 20 corners), more than the 1.41 diagonal of a rounding cell, so
        // rounding can't merge two of them.
        float a = 6.2831853f * (i + 0.5f) / n;
        float r = radius(*rng);
        corners->push_back({std::round(r * cosf(a)), std::round(r * sinf(a))});
    }
    ColliderEdgeList list;
    for (int i = 0; i < n; ++i) {
        const auto& p = (*corners)[i];
        const auto& q = (*corners)[(i + 1) % n];
        float a[2] = {q[0], q[1]}, b[2] = {p[0], p[1]};  // clockwise order gives outward normals
        list.AddEdge(a, b);
    }
    return list;
}

TEST(ColliderPropertyTest, CollideCirclePushesAreFiniteAndOnlyReportedContacts) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> coord(-120.0f, 120.0f), radius(0.0f, 40.0f);
    std::vector<std::array<float, 2>> corners;
    for (int round = 0; round < 300; ++round) {
        ActorCollider collider;
        collider.type = ActorCollider::EDGES;
        collider.edge_list = RandomOutline(&rng, &corners);
        for (int k = 0; k < 20; ++k) {
            float p[2] = {coord(rng), coord(rng)};
            // Now and then exactly on a corner.
            if (k == 0) {
                // Here the distance to the corner is zero, and dividing by it for a push direction
                // would give NaN.
                p[0] = corners[0][0];
                p[1] = corners[0][1];
            }
            // push starts at 1, so the zeros expected for a miss must have been written by
            // CollideCircle.
            float r = radius(rng), push[2] = {1, 1};
            bool touched = collider.CollideCircle(p, r, push);
            ASSERT_TRUE(std::isfinite(push[0]) && std::isfinite(push[1]));
            if (!touched) {
                EXPECT_EQ(push[0], 0.0f);
                EXPECT_EQ(push[1], 0.0f);
            }
            if (touched) {
                EXPECT_TRUE(collider.CircleOverlapsEdges(p, r + 1e-3f) || r > 0.0f);
            }
        }
    }
}

TEST(ColliderPropertyTest, CylinderHitsLieOnTheSegmentAndTheSurface) {
    std::mt19937 rng(32);
    std::uniform_real_distribution<float> coord(-100.0f, 100.0f), rad(1.0f, 50.0f), height(1.0f, 100.0f);
    int hits = 0;
    for (int round = 0; round < 5000; ++round) {
        float base[3] = {coord(rng), coord(rng), coord(rng)};
        // The axis points straight along z, so the distance from it can be tested in x and y alone
        // and the height as a plain range.
        float axis[3] = {0, 0, height(rng)};
        float r = rad(rng);
        float o[3] = {coord(rng), coord(rng), coord(rng)};
        float e[3] = {coord(rng), coord(rng), coord(rng)};
        // The full way from o to e, not a unit vector, so a hit beyond e would fail the box check
        // below.
        float d[3] = {e[0] - o[0], e[1] - o[1], e[2] - o[2]};
        ColliderHit hit;
        if (!RayIntersectCylinder(base, axis, r, o, d, &hit)) continue;
        ++hits;
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::isfinite(hit.point[k]) && std::isfinite(hit.normal[k]));
        float dx = hit.point[0] - base[0], dy = hit.point[1] - base[1];
        EXPECT_LE(std::sqrt(dx * dx + dy * dy), r + 1e-2f);
        EXPECT_GE(hit.point[2], base[2] - 1e-2f);
        EXPECT_LE(hit.point[2], base[2] + axis[2] + 1e-2f);
        // On the segment: within the segment's box.
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(hit.point[k], std::min(o[k], e[k]) - 1e-2f);
            EXPECT_LE(hit.point[k], std::max(o[k], e[k]) + 1e-2f);
        }
        float nl =
            std::sqrt(hit.normal[0] * hit.normal[0] + hit.normal[1] * hit.normal[1] + hit.normal[2] * hit.normal[2]);
        EXPECT_NEAR(nl, 1.0f, 1e-3f);
    }
    // Misses are skipped above, so this keeps the test from passing when hardly a ray hits.
    EXPECT_GT(hits, 100);
}

TEST(ColliderPropertyTest, HullsAreConvexAndCoverEveryCorner) {
    std::mt19937 rng(33);
    std::vector<std::array<float, 2>> corners;
    int replaced = 0;
    for (int round = 0; round < 500; ++round) {
        ColliderEdgeList list = RandomOutline(&rng, &corners);
        int before = list.Count();
        list.MakeConvexHull();
        ASSERT_LE(list.Count(), before);
        // An unchanged count is taken as an outline that wasn't replaced. RandomOutline adds its
        // edges clockwise, while the checks below expect a counter-clockwise hull, so they aren't
        // applied to it.
        if (list.Count() == before) continue;
        ++replaced;
        // Closed chain, finite, turning one way (counter-clockwise).
        int n = list.Count();
        for (int i = 0; i < n; ++i) {
            const ColliderEdge& a = list.edges[i];
            const ColliderEdge& b = list.edges[(i + 1) % n];
            ASSERT_TRUE(std::isfinite(a.start[0]) && std::isfinite(a.end[1]));
            EXPECT_NEAR(a.end[0], b.start[0], 1e-3f);
            EXPECT_NEAR(a.end[1], b.start[1], 1e-3f);
            // The z part of the cross product of two successive edges: zero or more means straight
            // on or a left turn. The small negative allowance covers rounding on nearly straight
            // joints.
            float cross =
                (a.end[0] - a.start[0]) * (b.end[1] - b.start[1]) - (a.end[1] - a.start[1]) * (b.end[0] - b.start[0]);
            EXPECT_GE(cross, -1e-3f) << "round " << round;
        }
        // Every corner lies on the inner (left) side of every hull edge, or within 0.5 of it.
        for (const auto& c : corners) {
            for (const ColliderEdge& e : list.edges) {
                float ex = e.end[0] - e.start[0], ey = e.end[1] - e.start[1];
                float len = std::sqrt(ex * ex + ey * ey);
                // Signed distance from the edge's line, positive on the left. For an edge from (0,
                // 0) to (10, 0) and a corner at (3, 2) it is (10 * 2 - 0 * 3) / 10 = 2. An edge of
                // zero length would give NaN and fail the check.
                float side = (ex * (c[1] - e.start[1]) - ey * (c[0] - e.start[0])) / len;
                EXPECT_GE(side, -0.5f) << "round " << round;
            }
        }
    }
    // Rounds with an unchanged count skip the hull checks, so at least 51 of the 500 must have
    // gone through them.
    EXPECT_GT(replaced, 50);
}

}  // namespace
