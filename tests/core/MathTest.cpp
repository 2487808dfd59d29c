#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/MathUtil.h"
#include "core/MersenneTwister.h"
#include "core/TagSet.h"
#include "core/TransformNode.h"

namespace {
void ExpectRow(const float* m, int row, float a, float b, float c, float d) {
    EXPECT_NEAR(m[row * 4 + 0], a, 1e-5f) << "row " << row;
    EXPECT_NEAR(m[row * 4 + 1], b, 1e-5f) << "row " << row;
    EXPECT_NEAR(m[row * 4 + 2], c, 1e-5f) << "row " << row;
    EXPECT_NEAR(m[row * 4 + 3], d, 1e-5f) << "row " << row;
}
}  // namespace

TEST(MathUtil, MakeTransformMatrixLayout) {
    float m[16];
    const float pos[3] = {1, 2, 3};
    const float none[3] = {0, 0, 0};
    MakeTransformMatrix(pos, none, 2.0f, m);
    ExpectRow(m, 0, 2, 0, 0, 1);
    ExpectRow(m, 1, 0, 2, 0, 2);
    ExpectRow(m, 2, 0, 0, 2, 3);
    ExpectRow(m, 3, 0, 0, 0, 1);
    const float turn[3] = {0, 0, (float)M_PI / 2};
    MakeTransformMatrix(none, turn, 1.0f, m);
    ExpectRow(m, 0, 0, -1, 0, 0);
    ExpectRow(m, 1, 1, 0, 0, 0);
    // x and y rotations turn the other way round from z: -rotation x maps y to (0, cos, -sin).
    const float tiltX[3] = {(float)M_PI / 2, 0, 0};
    MakeTransformMatrix(none, tiltX, 1.0f, m);
    EXPECT_NEAR(m[1 * 4 + 2], 1.0f, 1e-5f);
    EXPECT_NEAR(m[2 * 4 + 1], -1.0f, 1e-5f);
}

TEST(MathUtil, InverseTimesMatrixIsIdentity) {
    float m[16];
    const float pos[3] = {4, -2, 7};
    const float rot[3] = {0.3f, -0.7f, 1.1f};
    MakeTransformMatrix(pos, rot, 1.5f, m);
    float inv[16];
    for (int i = 0; i < 16; ++i) inv[i] = m[i];
    InvertMatrix4x4(inv);
    float product[16];
    MultiplyMatrix4x4(m, inv, product);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;
    float singular[16] = {};
    InvertMatrix4x4(singular);
    EXPECT_FALSE(std::isfinite(singular[0]));
}

TEST(TransformNode, ChildOfTurnedParent) {
    TransformNode parent, child;
    const float p[3] = {10, 0, 0};
    parent.Set(p, (float)M_PI / 2, 1.0f);
    const float c[3] = {1, 0, 0};
    child.Set(c, 0.25f, 2.0f);
    child.parent = &parent;
    child.UpdateWorldMatrix();
    float w[3];
    child.GetWorldPosition(w);
    EXPECT_NEAR(w[0], 10.0f, 1e-5f);
    EXPECT_NEAR(w[1], 1.0f, 1e-5f);
    EXPECT_NEAR(w[2], 0.0f, 1e-5f);
    EXPECT_NEAR(child.GetWorldAngle(), (float)M_PI / 2 + 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(child.GetWorldScale(), 2.0f);
    float product[16];
    MultiplyMatrix4x4(child.world_matrix, child.inverse_world_matrix, product);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f);
    child.Reset();
    EXPECT_EQ(child.parent, &parent);
    EXPECT_FLOAT_EQ(child.scale, 1.0f);
}

// Whatever the inverse's caching, after any sequence of updates (local changes, unchanged ones,
// a parent's move) it equals a fresh inversion of the world matrix, bit for bit.
TEST(TransformNode, InverseFollowsEveryChangeOfTheWorldMatrix) {
    TransformNode parent, node;
    node.parent = &parent;
    const float kPositions[][3] = {{0, 0, 0}, {0, 0, 0}, {5, -3, 2}, {9, 9, 9}, {7, 1, 0}};
    const float kAngles[] = {0.0f, 0.0f, 0.3f, 0.3f, -1.2f};
    for (int step = 0; step < 10; ++step) {
        int i = step % 5;
        node.Set(kPositions[i], kAngles[i], 1.0f + (float)(step / 5));
        if (step == 6) parent.Set(kPositions[2], 0.5f, 2.0f);  // only the parent moves
        node.UpdateWorldMatrix();
        float expected[16];
        node.ComputeWorldMatrix(expected);
        InvertMatrix4x4(expected);
        EXPECT_EQ(memcmp(expected, node.inverse_world_matrix, sizeof expected), 0) << "step " << step;
    }
}

TEST(TransformNode, ApplyMatrixMovesAndTurns) {
    TransformNode n;
    const float p[3] = {1, 0, 0};
    n.Set(p, 0.5f, 1.0f);
    float m[16];
    const float zero[3] = {0, 0, 0};
    const float rot[3] = {0, 0, 0.3f};
    MakeTransformMatrix(zero, rot, 1.0f, m);
    m[3] = 5.0f;
    n.ApplyMatrix(m);
    EXPECT_NEAR(n.position[0], 5.0f + cosf(0.3f), 1e-5f);
    EXPECT_NEAR(n.position[1], sinf(0.3f), 1e-5f);
    EXPECT_NEAR(n.GetAngle(), 0.8f, 1e-5f);
}

TEST(MathUtil, RotateAngleTowardsTakesTheShortWay) {
    struct Case {
        float current, target, step, expected, tolerance;
    } cases[] = {
        {3.0f, -3.0f, 0.1f, 0.1f, 1e-6f},   // across pi
        {0.0f, 0.05f, 0.1f, 0.05f, 1e-4f},  // no overshoot
        {0.0f, -1.0f, 0.1f, -0.1f, 1e-6f},  // step takes the sign of the difference
        {1.0f, 1.0f, 0.2f, 0.0f, 1e-6f},    // nothing to turn
        {-3.0f, 3.0f, 0.5f, -0.2831853f, 1e-3f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(RotateAngleTowards(c.current, c.target, c.step), c.expected, c.tolerance)
            << c.current << " -> " << c.target;
}

TEST(MersenneTwister, UnseededFirstValueIsTheMT19937Sequence) {
    MersenneTwister mt;
    EXPECT_EQ(mt.index, 625);
    EXPECT_EQ(mt.NextUInt32(), 3499211612u);
    EXPECT_EQ(mt.NextUInt32(), 581869302u);
    MersenneTwister seeded;
    seeded.Seed(5489);
    EXPECT_EQ(seeded.NextUInt32(), 3499211612u);
    MersenneTwister a, b;
    a.Seed(42);
    b.Seed(42);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.NextUInt32(), b.NextUInt32());
    MersenneTwister timeSeeded;
    timeSeeded.Seed(0);
    EXPECT_NE(timeSeeded.seed_value, 0u);
}

TEST(MersenneTwister, RandomFloatStaysInRange) {
    MersenneTwister mt;
    mt.Seed(7);
    for (int i = 0; i < 10000; ++i) {
        float f = mt.RandomFloatInRange(-2.0f, 3.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 3.0f);
    }
}

// The global registry is shared by every test of this process, so these tests number tags
// relative to what is registered already, or use a registry of their own.
TEST(TagSet, ListRegistersInOrderAndPrintsBack) {
    const int base = TagRegistry::Get()->Count();
    TagSet set;
    TagSet::SetFromList(set, "list-a,list-b");
    const int a = TagSet::RegisterTag("list-a");
    const int b = TagSet::RegisterTag("list-b");
    EXPECT_EQ(a, base);
    EXPECT_EQ(b, base + 1);
    EXPECT_TRUE(TagSet::HasTagId(set, a));
    EXPECT_TRUE(TagSet::HasTagId(set, b));
    EXPECT_FALSE(TagSet::HasTagId(set, 0));
    EXPECT_STREQ(TagSet::ToString(set).Get(), "list-a,list-b");
    EXPECT_TRUE(TagSet::HasTag(set, "list-a"));
    EXPECT_FALSE(TagSet::HasTag(set, "list-c"));  // registers list-c as the next number
    EXPECT_EQ(TagSet::RegisterTag("list-c"), base + 2);
    EXPECT_EQ(TagSet::RegisterTag(nullptr), 0);
    EXPECT_EQ(TagSet::RegisterTag("LIST-A"), base + 3);  // case-sensitive
    TagSet other;
    TagSet::SetFromList(other, "list-b,list-a");
    EXPECT_TRUE(TagSet::Equals(set, other));
    TagSet longItem;
    TagSet::SetFromList(longItem, std::string(600, 'x').c_str());
    EXPECT_TRUE(TagSet::HasTagId(longItem, 0));
    EXPECT_STREQ(TagSet::ToString(longItem).Get(), "");
}

TEST(TagSet, FullRegistryMapsNewNamesToZero) {
    TagRegistry registry;
    for (int i = 1; i < 256; ++i) ASSERT_EQ(TagSet::RegisterTag(&registry, ("tag" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(TagSet::RegisterTag(&registry, "one-too-many"), 0);
    EXPECT_EQ(TagSet::RegisterTag(&registry, "tag17"), 17);
}

TEST(TagSet, ConcurrentRegistrationGivesEachNameOneNumber) {
    TagRegistry registry;
    std::vector<std::thread> threads;
    std::vector<std::vector<int>> seen(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &seen, &registry] {
            for (int round = 0; round < 50; ++round)
                for (int i = 0; i < 40; ++i)
                    seen[t].push_back(TagSet::RegisterTag(&registry, ("name" + std::to_string(i)).c_str()));
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 1; t < 8; ++t) EXPECT_EQ(seen[t], seen[0]);
    std::set<int> numbers(seen[0].begin(), seen[0].end());
    EXPECT_EQ(numbers.size(), 40u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 40);
    EXPECT_EQ(registry.Count(), 41);
}

TEST(TransformNode, InverseFollowsEveryUpdateAndEveryCopy) {
    auto expectInverse = [](const TransformNode& n) {
        float product[16];
        MultiplyMatrix4x4(n.world_matrix, n.inverse_world_matrix, product);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-4f) << i;
    };
    TransformNode node;
    const float first[3] = {3, -4, 5};
    node.Set(first, 0.7f, 1.5f);
    node.UpdateWorldMatrix();
    expectInverse(node);
    const float second[3] = {-250, 80, 0};
    node.Set(second, -2.1f, 0.5f);
    node.UpdateWorldMatrix();
    expectInverse(node);
    TransformNode copy;
    copy = node;
    node.Set(first, 1.0f, 2.0f);
    node.UpdateWorldMatrix();
    expectInverse(copy);
    expectInverse(node);
    node.Reset();
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(node.inverse_world_matrix[i], (i % 5 == 0) ? 1.0f : 0.0f);
}

TEST(MathUtil, TransformMatrixMatchesCosAndSinForEveryAngle) {
    const float angles[] = {0.0f, -0.0f, 0.3f, -1.2f};
    const float p[3] = {1, 2, 3};
    for (float x : angles) {
        for (float z : angles) {
            const float rotation[3] = {x, -0.0f, z};
            float m[16];
            MakeTransformMatrix(p, rotation, 2.0f, m);
            float cz = cosf(z), sz = sinf(z), cy = cosf(0.0f), sy = sinf(0.0f), cx = cosf(-x), sx = sinf(-x);
            const float r[9] = {cz * cy,
                                cz * sy * sx - sz * cx,
                                cz * sy * cx + sz * sx,
                                sz * cy,
                                sz * sy * sx + cz * cx,
                                sz * sy * cx - cz * sx,
                                -sy,
                                cy * sx,
                                cy * cx};
            for (int row = 0; row < 3; ++row) {
                for (int col = 0; col < 3; ++col) {
                    float want = r[row * 3 + col] * 2.0f;
                    float got = m[row * 4 + col];
                    EXPECT_EQ(got, want) << x << " " << z << " " << row << col;
                    EXPECT_EQ(std::signbit(got), std::signbit(want)) << x << " " << z << " " << row << col;
                }
            }
        }
    }
}

TEST(TransformNode, LocalMatrixFollowsEveryHeading) {
    TransformNode node;
    const float p[3] = {7, 8, 9};
    const float headings[] = {0.0f, 0.4f, 0.4f, -0.0f, 0.0f, 2.5f, -0.0f};
    for (float heading : headings) {
        node.Set(p, heading, 1.25f);
        float got[16], want[16];
        node.GetLocalMatrix(got);
        MakeTransformMatrix(node.position, node.rotation, node.scale, want);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(got[i], want[i]) << heading << " " << i;
            EXPECT_EQ(std::signbit(got[i]), std::signbit(want[i])) << heading << " " << i;
        }
    }
}

// A parentless node that only moved keeps its matrix's 3x3 part and takes the new translation;
// every other change (a turn about any axis, a new scale, a zero of the other sign, a parent
// gained or lost, a copy, a reset) makes the whole matrix afresh. After each update the matrix
// and the world position equal a full computation bit for bit.
TEST(TransformNode, MovesAloneKeepTheMatrixBitForBit) {
    struct Change {
        float position[3];
        float rotation[3];
        float scale;
        bool withParent;
    };
    const Change kChanges[] = {
        {{0, 0, 0}, {0, 0, 0}, 1.0f, false},
        {{12.5f, -3, 7}, {0, 0, 0}, 1.0f, false},
        {{12.5f, -3, 7}, {0, 0, 0.7f}, 1.0f, false},
        {{-40, 8, 0.25f}, {0, 0, 0.7f}, 1.0f, false},
        {{-40, 8, 0.25f}, {0.2f, 0, 0.7f}, 1.0f, false},
        {{3, 3, 3}, {0.2f, -0.4f, 0.7f}, 1.0f, false},
        {{3, 3, 3}, {0.2f, -0.4f, 0.7f}, 2.5f, false},
        {{1e6f, -1e6f, 0}, {0.2f, -0.4f, 0.7f}, 2.5f, false},
        {{1e6f, -1e6f, 0}, {0, 0, -0.0f}, 2.5f, false},
        {{1e6f, -1e6f, 0}, {0, 0, 0}, 2.5f, false},
        {{5, 6, 7}, {0, 0, 1.1f}, 1.0f, true},
        {{5, 6, 8}, {0, 0, 1.1f}, 1.0f, true},
        {{5, 6, 8}, {0, 0, 1.1f}, 1.0f, false},
        {{9, 6, 8}, {0, 0, 1.1f}, 1.0f, false},
    };
    TransformNode parent;
    const float parentAt[3] = {100, -20, 0};
    parent.Set(parentAt, 0.9f, 3.0f);
    parent.UpdateWorldMatrix();
    TransformNode node;
    int index = 0;
    for (const Change& c : kChanges) {
        memcpy(node.position, c.position, sizeof node.position);
        memcpy(node.rotation, c.rotation, sizeof node.rotation);
        node.scale = c.scale;
        node.parent = c.withParent ? &parent : nullptr;
        node.UpdateWorldMatrix();
        float expected[16];
        node.ComputeWorldMatrix(expected);
        EXPECT_EQ(memcmp(expected, node.world_matrix, sizeof expected), 0) << "change " << index;
        const float expectedPosition[3] = {expected[3], expected[7], expected[11]};
        EXPECT_EQ(memcmp(expectedPosition, node.world_position, sizeof expectedPosition), 0) << "change " << index;
        ++index;
    }
    // A copy carries the matrix it was made with; moving the copy alone keeps that matrix right.
    TransformNode copy;
    copy = node;
    copy.position[0] += 1.0f;
    copy.UpdateWorldMatrix();
    float expected[16];
    copy.ComputeWorldMatrix(expected);
    EXPECT_EQ(memcmp(expected, copy.world_matrix, sizeof expected), 0);
    // After a reset the identity stands until the next update, which makes the matrix afresh.
    node.Reset();
    node.rotation[2] = 1.1f;
    node.UpdateWorldMatrix();
    node.ComputeWorldMatrix(expected);
    EXPECT_EQ(memcmp(expected, node.world_matrix, sizeof expected), 0);
}
