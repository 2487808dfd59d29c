/*
 * Checks how a collider is built from text attributes and how it then answers rays, circles and
 * line segments. Most tests pass attributes through Load into the fixture's one collider and then
 * query it, and a second Load in the same test must replace what the first one left. The last
 * tests work on edge lists directly, building outlines by hand or slicing a small mesh at a given
 * height. Height runs along negative z throughout, so the top of a shape is its smallest z and its
 * normal there is -1.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "ActorsTestSupport.h"
#include "actors/ActorCollider.h"
#include "data/DataManager.h"
#include "render/Model.h"

namespace {

// A collider read from a node holding the given attributes.
class ColliderTest : public ::testing::Test {
protected:
    void SetUp() override { StartTestEngine(); }
    // The node lives only for this call, so the collider must have taken what it needs from it by
    // the time Load returns. Without a model, the automatic method has nothing to slice.
    void Load(std::initializer_list<std::pair<const char*, const char*>> pairs, Model* model = nullptr) {
        DMNode node;
        for (const auto& p : pairs) node.AppendValue(p.first, p.second);
        collider.Load(&node, model);
    }
    ActorCollider collider;
};

// With no type given the collider is a sphere of radius 0, and it must answer no even to a ray
// through its centre and a circle placed right on it. The null hit argument shows that a ray can
// be tested for its yes or no alone.
TEST_F(ColliderTest, ManualWithoutKeysIsAnUntouchableSphere) {
    Load({{"generation_method", "MANUAL"}});
    EXPECT_EQ(collider.type, ActorCollider::SPHERE);
    EXPECT_EQ(collider.sphere_radius, 0.0f);
    float from[3] = {-10, 0, 0}, to[3] = {10, 0, 0};
    EXPECT_FALSE(collider.RayIntersect(nullptr, from, to));
    float p[2] = {0, 0}, push[2];
    EXPECT_FALSE(collider.CollideCircle(p, 5.0f, push));
    EXPECT_FALSE(collider.CircleOverlapsEdges(p, 5.0f));
}

// The rest of the node still counts after the fallback: the cylinder type is taken although the
// method was rejected. The log capture spans both loads, so the second message is looked for in
// the same log.
TEST_F(ColliderTest, AnInvalidMethodFallsBackToAutomatic) {
    LogCapture log;
    Load({{"generation_method", "x"}, {"type", "CYLINDER"}, {"cylinder_radius", "10"}});
    EXPECT_TRUE(log.Has("Invalid collider_generation_method value 'x'. Fix the value. Using AUTOMATIC instead."))
        << log.All();
    EXPECT_EQ(collider.type, ActorCollider::CYLINDER);
    Load({{"generation_method", "MANUAL"}, {"type", "TRIANGLE"}});
    EXPECT_TRUE(log.Has("Unknown collider type 'TRIANGLE'"));
}

// Only x is given, so y and z take 10. The x and y sizes are halved around the centre, 20 giving
// -10 to 10 and 10 giving -5 to 5, but z is used in full both ways, so 10 gives -10 to 10.
TEST_F(ColliderTest, BoxFieldsDefaultOneByOne) {
    Load({{"generation_method", "MANUAL"}, {"type", "BOX"}, {"box_dimensions", "20"}});
    ASSERT_EQ(collider.type, ActorCollider::EDGES);
    ASSERT_EQ(collider.edge_list.Count(), 4);
    float mn[3], mx[3];
    collider.GetBounds(mn, mx);
    EXPECT_FLOAT_EQ(mn[0], -10.0f);
    EXPECT_FLOAT_EQ(mx[0], 10.0f);
    EXPECT_FLOAT_EQ(mn[1], -5.0f);
    EXPECT_FLOAT_EQ(mx[1], 5.0f);
    EXPECT_FLOAT_EQ(mn[2], -10.0f);
    EXPECT_FLOAT_EQ(mx[2], 10.0f);

    // Three kinds of unusable number in one field: a digit string far too long, a NaN, and 1e39,
    // which is beyond the range of a float. Each has to be replaced on its own without spoiling
    // its neighbours.
    std::string longField(600, '7');
    ActorCollider other;
    DMNode node;
    node.AppendValue("generation_method", "MANUAL");
    node.AppendValue("type", "BOX");
    node.AppendValue("box_dimensions", (longField + ",nan,1e39").c_str());
    other.Load(&node, nullptr);
    other.GetBounds(mn, mx);
    EXPECT_FLOAT_EQ(mx[0], 5.0f);  // every field fell back to 10
    EXPECT_FLOAT_EQ(mx[1], 5.0f);
    EXPECT_FLOAT_EQ(mx[2], 10.0f);
}

// Each side of a 40 by 40 square comes in two halves, such as (20,-20)-(20,0) and (20,0)-(20,20),
// which share a direction and an end point. The bottom halves are listed in reverse order, so
// merging can't rely on the order of the keys. There is no edge_8, so reading stops before edge_9,
// which would otherwise add a fifth edge.
TEST_F(ColliderTest, SplitSidesMergeIntoFourEdges) {
    Load({{"generation_method", "MANUAL"},
          {"type", "EDGE_LIST"},
          {"edge_0", "20,-20,20,0"},
          {"edge_1", "20,0,20,20"},
          {"edge_2", "20,20,0,20"},
          {"edge_3", "0,20,-20,20"},
          {"edge_4", "-20,20,-20,0"},
          {"edge_5", "-20,0,-20,-20"},
          {"edge_6", "0,-20,20,-20"},
          {"edge_7", "-20,-20,0,-20"},
          {"edge_9", "1,1,2,2"}});
    ASSERT_EQ(collider.edge_list.Count(), 4);
    for (const ColliderEdge& e : collider.edge_list.edges) {
        // The sides are parallel to the axes, so adding the x and y differences gives the true
        // length.
        float len = fabsf(e.end[0] - e.start[0]) + fabsf(e.end[1] - e.start[1]);
        EXPECT_FLOAT_EQ(len, 40.0f);
    }
}

TEST_F(ColliderTest, CircleContacts) {
    Load({{"generation_method", "MANUAL"}, {"type", "BOX"}, {"box_dimensions", "40,40,40"}});
    float push[2];
    // The side is at x = 20, so the centre is 5 away and a radius of 10 overlaps by 5.
    float outside[2] = {25, 0};
    ASSERT_TRUE(collider.CollideCircle(outside, 10.0f, push));
    EXPECT_FLOAT_EQ(push[0], -5.0f);  // the caller moves by minus the push: outwards
    EXPECT_FLOAT_EQ(push[1], 0.0f);
    float inside[2] = {0, 0};
    EXPECT_FALSE(collider.CollideCircle(inside, 10.0f, push));  // inner side of every edge it reaches
    // The centre lies exactly on the corner, so the distance is zero and gives no direction to
    // normalize. The push must still be finite and as long as the whole radius.
    float corner[2] = {20, 20};
    ASSERT_TRUE(collider.CollideCircle(corner, 10.0f, push));
    EXPECT_TRUE(std::isfinite(push[0]) && std::isfinite(push[1]));
    EXPECT_FLOAT_EQ(std::hypot(push[0], push[1]), 10.0f);
    // From the corner (20,20) the centre is off by (3,4), a distance of 5. The overlap is 10 - 5 =
    // 5, so the push is the unit vector (0.6,0.8) times 5, negated.
    float nearCorner[2] = {23, 24};
    ASSERT_TRUE(collider.CollideCircle(nearCorner, 10.0f, push));
    EXPECT_FLOAT_EQ(push[0], -3.0f);  // towards the corner by the overlap
    EXPECT_FLOAT_EQ(push[1], -4.0f);
    EXPECT_FALSE(collider.CircleOverlapsEdges(inside, 10.0f));
    EXPECT_TRUE(collider.CircleOverlapsEdges(outside, 10.0f));
    // The first segment passes through the side at x = -20, while the second stays at x = -50 and
    // never comes near the box.
    float a[2] = {-50, 0}, b[2] = {0, 0}, c[2] = {-50, 30};
    EXPECT_TRUE(collider.SegmentCrossesEdges(a, b));
    EXPECT_FALSE(collider.SegmentCrossesEdges(a, c));
}

TEST_F(ColliderTest, CylinderRaysEnterFromOutsideAndLeaveFromInside) {
    Load({{"generation_method", "MANUAL"},
          {"type", "CYLINDER"},
          {"cylinder_radius", "10"},
          {"cylinder_min_z", "-50"},
          {"cylinder_max_z", "0"}});
    ColliderHit hit;
    float from[3] = {-30, 0, -20}, to[3] = {30, 0, -20};
    ASSERT_TRUE(collider.RayIntersect(&hit, from, to));
    EXPECT_NEAR(hit.point[0], -10.0f, 1e-3);
    EXPECT_NEAR(hit.normal[0], -1.0f, 1e-5);
    float inside[3] = {0, 0, -20};
    ASSERT_TRUE(collider.RayIntersect(&hit, inside, to));
    EXPECT_NEAR(hit.point[0], 10.0f, 1e-3);
    // The ray climbs from z = -100 to -20 and meets the cap at z = -50 after 50/80 = 0.625 of its
    // length. There x is -20 + 0.625 * 20 = -7.5, inside the radius of 10, so the cap is hit and
    // not the wall.
    float above[3] = {-20, 0, -100}, down[3] = {0, 0, -20};
    ASSERT_TRUE(collider.RayIntersect(&hit, above, down));
    EXPECT_NEAR(hit.point[2], -50.0f, 1e-3);
    EXPECT_NEAR(hit.point[0], -7.5f, 1e-3);
    EXPECT_EQ(hit.normal[2], -1.0f);
    // The segment ends at x = -15, 5 short of the wall: the end point limits the ray.
    float shortTo[3] = {-15, 0, -20};
    EXPECT_FALSE(collider.RayIntersect(&hit, from, shortTo));
}

// A box of height 30 reaches from z = -30 to 30, so a level ray at z = -10 meets its side at x =
// -20 and one at z = -40 passes over it.
TEST_F(ColliderTest, EdgeCollidersWithoutAModelAnswerRaysWithTheirPrism) {
    Load({{"generation_method", "MANUAL"}, {"type", "BOX"}, {"box_dimensions", "40,40,30"}});
    ColliderHit hit;
    float from[3] = {-50, 0, -10}, to[3] = {50, 0, -10};
    ASSERT_TRUE(collider.RayIntersect(&hit, from, to));
    EXPECT_NEAR(hit.point[0], -20.0f, 1e-4);
    EXPECT_EQ(hit.normal[0], -1.0f);
    float over[3] = {-50, 0, -40}, overTo[3] = {50, 0, -40};
    EXPECT_FALSE(collider.RayIntersect(&hit, over, overTo));
    // Straight down onto the top (band min, -30) and up into the bottom (band max, 30); beside the
    // outline, or stopping short of the top, nothing.
    struct Case {
        float from[3], to[3];
        bool hit;
        float z, normal_z;
    } cases[] = {{{5, 5, -500}, {5, 5, 500}, true, -30, -1},
                 {{-19, 19, -500}, {-19, 19, 0}, true, -30, -1},
                 {{5, -5, 500}, {5, -5, -500}, true, 30, 1},
                 {{25, 5, -500}, {25, 5, 500}, false, 0, 0},
                 {{5, 5, -500}, {5, 5, -31}, false, 0, 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(collider.RayIntersect(&hit, c.from, c.to), c.hit) << c.from[0] << "," << c.from[1];
        if (!c.hit) continue;
        EXPECT_NEAR(hit.point[2], c.z, 1e-3);
        EXPECT_EQ(hit.normal[2], c.normal_z);
    }
}

TEST_F(ColliderTest, AutomaticCollidersSliceTheModel) {
    Model* box = ModelManager::Get()->FindModel("box");
    ASSERT_NE(box, nullptr);
    Load({{"generate_convex_hull_for_edges", "true"}}, box);
    EXPECT_EQ(collider.type, ActorCollider::EDGES);
    EXPECT_EQ(collider.edge_list.Count(), 4);
    EXPECT_NEAR(collider.cylinder_radius, box->horizontal_radius * 0.6f, 1e-4);
    EXPECT_EQ(collider.generation_model, box);
    // The outline surrounds the origin, so the middle of an edge also points away from the centre
    // and its dot product with an outward normal is positive.
    for (const ColliderEdge& e : collider.edge_list.edges) {
        float mid[2] = {(e.start[0] + e.end[0]) / 2, (e.start[1] + e.end[1]) / 2};
        EXPECT_GT(mid[0] * e.normal[0] + mid[1] * e.normal[1], 0.0f);  // normals point outwards
    }
    ColliderHit hit;
    float from[3] = {-100, 0, -50}, to[3] = {100, 0, -50};
    ASSERT_TRUE(collider.RayIntersect(&hit, from, to));
    EXPECT_NEAR(hit.point[0], -30.0f, 1e-3);
    EXPECT_NEAR(hit.normal[0], -1.0f, 1e-5);

    // The offset puts the extra box at x from 95 to 105, clear of the model, so its four edges
    // can't merge with the four sliced ones.
    Load({{"type", "BOX"}, {"box_dimensions", "10,10,10"}, {"box_offset", "100,0,0"}}, box);
    EXPECT_EQ(collider.edge_list.Count(), 8);  // the model's edges plus the box's
}

// Joins each corner to the next and, through the modulo, the last one back to the first, so the
// outline is closed without repeating a corner.
ColliderEdgeList Outline(std::initializer_list<std::pair<float, float>> corners) {
    ColliderEdgeList list;
    std::vector<std::pair<float, float>> p(corners);
    for (size_t i = 0; i < p.size(); ++i) {
        float a[2] = {p[i].first, p[i].second}, b[2] = {p[(i + 1) % p.size()].first, p[(i + 1) % p.size()].second};
        list.AddEdge(a, b);
    }
    return list;
}

TEST_F(ColliderTest, TheHullReplacesAConcaveOutlineOnlyWhenItNeedsNoMoreEdges) {
    // The corners (20,10) and (10,10) are a dent in the top of a 30 by 20 rectangle. The hull
    // drops both and needs 4 edges in place of 6.
    ColliderEdgeList dented = Outline({{0, 0}, {30, 0}, {30, 20}, {20, 10}, {10, 10}, {0, 20}});
    ASSERT_EQ(dented.Count(), 6);
    dented.MakeConvexHull();
    ASSERT_EQ(dented.Count(), 4);
    for (const ColliderEdge& e : dented.edges) {
        for (float v : {e.start[0], e.end[0]}) EXPECT_TRUE(v == 0.0f || v == 30.0f);
        for (float v : {e.start[1], e.end[1]}) EXPECT_TRUE(v == 0.0f || v == 20.0f);
    }

    LogCapture log;
    // Two opposite sides of a square: their hull would have 4 edges against the 2 there are, so
    // the list must stay as it is.
    ColliderEdgeList apart;
    float a[2] = {0, 0}, b[2] = {10, 0}, c[2] = {10, 10}, d[2] = {0, 10};
    apart.AddEdge(a, b);
    apart.AddEdge(c, d);
    apart.MakeConvexHull();
    EXPECT_EQ(apart.Count(), 2);
    EXPECT_TRUE(log.Has("Skipping convex hull generation as it would add more edges.")) << log.All();

    ColliderEdgeList square = Outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    square.MakeConvexHull();
    EXPECT_EQ(square.Count(), 4);
}

TEST_F(ColliderTest, SlicingOnAVertexMakesNoEdge) {
    Model tri;
    tri.name = "tri";
    ModelSurface* part = new ModelSurface(&tri);
    tri.surfaces.push_back(part);
    ASSERT_TRUE(part->Allocate(3, 3));
    // Overwrites the positions of the same triangle, so each list must hold nine floats, x, y and
    // z for each vertex in turn.
    auto place = [&](std::initializer_list<float> v) { std::copy(v.begin(), v.end(), part->positions); };
    // One vertex on the plane z = -2, the others above it.
    place({0, 0, -2, 10, 0, -10, 0, 10, -10});
    part->indices[0] = 0, part->indices[1] = 1, part->indices[2] = 2;
    tri.CalculateBounds();
    EXPECT_EQ(ColliderEdgeList::GenerateFromModel(&tri, -2.0f).Count(), 0);
    // On the plane between vertices on both sides: three cut points, no edge.
    place({0, 0, -2, 10, 0, -10, 0, 10, 10});
    EXPECT_EQ(ColliderEdgeList::GenerateFromModel(&tri, -2.0f).Count(), 0);
    // One vertex on one side of the plane and two on the other: the two sides leaving the first
    // vertex are cut at 7/15 of their length, near (4.67,0) and (0,4.67), which makes one edge.
    place({0, 0, 5, 10, 0, -10, 0, 10, -10});
    EXPECT_EQ(ColliderEdgeList::GenerateFromModel(&tri, -2.0f).Count(), 1);
}

}  // namespace
