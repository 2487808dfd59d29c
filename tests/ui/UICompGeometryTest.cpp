// Component geometry on a 1280 x 720 UI: absolute positions, corners, transforms, the scale
// factor, the in-view test and pointer hit tests through the UI projection.
#include <math.h>

#include <string>
#include <vector>

#include "UITestSupport.h"

namespace {

class UICompGeometryTest : public UITest {
protected:
    // A root component of w x h units (scaled and unscaled alike) at a position.
    UIComp* Box(const char* name, float x, float y, float w, float h) {
        UIComp* c = Make(name);
        c->position[0] = x, c->position[1] = y;
        c->width = c->unscaled_width = w;
        c->height = c->unscaled_height = h;
        return c;
    }
};

TEST_F(UICompGeometryTest, RootPositionsAndCorners) {
    UIComp* c = Box("c", 0.5f, 0.5f, 100, 50);
    float x, y;
    c->GetAbsolutePosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 640);
    EXPECT_FLOAT_EQ(y, 360);
    c->align = GetAlignFlagsFromString("CENTER");
    c->GetTopLeft(&x, &y);
    EXPECT_FLOAT_EQ(x, 590);
    EXPECT_FLOAT_EQ(y, 335);
    c->GetRotatedCenter(&x, &y);
    EXPECT_FLOAT_EQ(x, 640);
    EXPECT_FLOAT_EQ(y, 360);
    c->align = UI_ALIGN_BOTTOM | UI_ALIGN_RIGHT;
    c->GetTopLeft(&x, &y);
    EXPECT_FLOAT_EQ(x, 540);
    EXPECT_FLOAT_EQ(y, 310);
}

TEST_F(UICompGeometryTest, SnappingRoundsThePositionButNotTheOffset) {
    UIMetrics m = MakeTestMetrics();
    m.screen_width = 1000;
    VQI_SetUIMetrics(m);
    UIComp* c = Box("c", 0.3333f, 0, 10, 10);
    c->snap_position_to_pixels = true;
    c->position_offset[0] = 0.0001f;
    float x, y;
    c->GetAbsolutePosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 333 + 0.1f);
    c->snap_position_to_pixels = false;
    c->GetAbsolutePosition(&x, &y);
    EXPECT_NEAR(x, 333.4f, 1e-3);
}

TEST_F(UICompGeometryTest, ScreenOriginAndChildren) {
    UIMetrics m = MakeTestMetrics();
    m.screen_x = 10, m.screen_y = 20;
    VQI_SetUIMetrics(m);
    UIComp* root = Box("root", 0, 0, 200, 100);
    float x, y;
    root->GetAbsolutePosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 10);
    root->screen_origin = UI_SCREEN_ORIGIN_ACTUAL;
    root->GetAbsolutePosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 0);
    float w[16];
    root->GetWorldTransform(w);
    EXPECT_FLOAT_EQ(w[3], 10);  // the transform keeps the screen position
    EXPECT_FLOAT_EQ(w[11], 0.3f * 720);

    UIComp* child = Box("child", 0.5f, 0.5f, 10, 10);
    child->parent = root;
    child->GetAbsolutePosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 100);
    EXPECT_FLOAT_EQ(y, 50);
    child->position_type = UI_POSITION_RELATIVE_TO_SCREEN;
    child->GetAbsolutePosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 640);
    child->position_type = UI_POSITION_ABSOLUTE;
    child->position[0] = 7;
    child->GetAbsolutePosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 7);
    EXPECT_FLOAT_EQ(child->GetAbsoluteDepth(), 0.3f * 720);
}

TEST_F(UICompGeometryTest, AChildOfATurnedParentIsPlacedTurnedOnlyWhenItInheritsTheAngle) {
    UIComp* root = Box("root", 0.5f, 0.5f, 200, 100);
    root->angle[2] = (float)M_PI / 2;
    UIComp* child = Box("child", 0.5f, 0, 10, 10);
    child->parent = root;
    float x, y;
    child->GetAbsolutePosition(&x, &y);
    EXPECT_NEAR(x, 640, 1e-3);
    EXPECT_NEAR(y, 460, 1e-3);
    child->GetOffsetInParentFrame(&x, &y);
    EXPECT_NEAR(x, 100, 1e-3);
    EXPECT_NEAR(y, 0, 1e-3);
    child->inherit_angle = false;
    child->GetAbsolutePosition(&x, &y);
    EXPECT_NEAR(x, 740, 1e-3);
    EXPECT_NEAR(y, 360, 1e-3);
    // ... but it is still drawn turned: the world transform takes every ancestor's angle.
    float w[16];
    child->GetWorldTransform(w);
    EXPECT_NEAR(w[3], 640, 1e-3);
    EXPECT_NEAR(w[7], 460, 1e-3);
    EXPECT_NEAR(w[4], 1, 1e-6);
}

TEST_F(UICompGeometryTest, WorldTransformChainsParentTransforms) {
    UIComp* root = Box("root", 0.25f, 0.25f, 100, 100);
    root->scale = 2;
    root->scale_factor = 1.5f;  // applies to the root's own drawing, not to its children's frame
    UIComp* child = Box("child", 0.5f, 0.5f, 20, 10);
    child->parent = root;
    child->align = UI_ALIGN_HCENTER | UI_ALIGN_VCENTER;
    float w[16];
    child->GetWorldTransform(w);
    // Root at (320, 180); the child's origin at 0.5 x 100 x 1.5 in the root frame scaled by 2.
    EXPECT_FLOAT_EQ(w[0], 2);
    EXPECT_FLOAT_EQ(w[3], 320 + 2 * (75 - 10));
    EXPECT_FLOAT_EQ(w[7], 180 + 2 * (75 - 5));
    float rotated_w, rotated_h;
    child->angle[2] = (float)M_PI / 2;
    child->GetRotatedExtent(&rotated_w, &rotated_h);
    EXPECT_NEAR(rotated_w, 10, 1e-4);
    EXPECT_NEAR(rotated_h, 20, 1e-4);
}

TEST_F(UICompGeometryTest, ScaleFactorByScaleType) {
    UIMetrics m = MakeTestMetrics();
    m.reference_scale = 1.5f, m.reference_scale_width = 2, m.reference_scale_height = 3;
    VQI_SetUIMetrics(m);
    UIComp* c = Box("c", 0, 0, 640, 180);
    c->scale = 0.5f;
    struct Case {
        int32_t type;
        float factor;
    };
    const Case cases[] = {{UI_SCALE_FIT_INSIDE_SCREEN, 2},
                          {UI_SCALE_FIT_TO_COVER_SCREEN, 4},
                          {UI_SCALE_FIT_TO_SCREEN_HEIGHT, 4},
                          {UI_SCALE_RELATIVE_TO_SCREEN_WIDTH, 2},
                          {UI_SCALE_RELATIVE_TO_SCREEN_HEIGHT, 3},
                          {UI_SCALE_RELATIVE_TO_SCREEN_SIZE, 1.5f},
                          {UI_SCALE_ACTUAL_SIZE, 1},
                          {UI_SCALE_STRETCH_TO_COVER_SCREEN, 1}};
    for (const Case& k : cases) {
        c->scale_type = k.type;
        c->UpdateScaleFactor();
        EXPECT_FLOAT_EQ(c->scale_factor, k.factor) << k.type;
        EXPECT_FLOAT_EQ(c->dynamic_scale, 0.5f * k.factor) << k.type;
    }
    c->width = 0;
    c->scale_type = UI_SCALE_FIT_TO_COVER_SCREEN;
    c->UpdateScaleFactor();
    EXPECT_FLOAT_EQ(c->scale_factor, 1);
}

TEST_F(UICompGeometryTest, HitTestsFollowTheProjection) {
    UIComp* c = Box("c", 0.25f, 0.25f, 100, 50);
    c->UpdateCachedTransform();
    struct Case {
        float x, y;
        bool hit;
    };
    const Case flat[] = {{321, 181, true},  {419, 229, true},  {421, 200, false},
                         {319, 200, false}, {350, 231, false}, {350, 179, false}};
    for (const Case& k : flat) EXPECT_EQ(c->HitTest(k.x, k.y), k.hit) << k.x << "," << k.y;
    EXPECT_FALSE(c->HitTestExpanded(425, 200, 0));
    EXPECT_TRUE(c->HitTestExpanded(425, 200, 8));

    // Turned by pi/2 about its origin (320, 180): the box now spans x 270..320, y 180..280.
    c->angle[2] = (float)M_PI / 2;
    c->UpdateCachedTransform();
    const Case turned[] = {{300, 250, true},  {272, 182, true},  {318, 278, true}, {350, 200, false},
                           {300, 175, false}, {300, 285, false}, {400, 200, false}};
    for (const Case& k : turned) EXPECT_EQ(c->HitTest(k.x, k.y), k.hit) << k.x << "," << k.y;
    // Zero scale: the inverse is undefined and nothing is hit.
    c->scale = 0;
    c->UpdateCachedTransform();
    EXPECT_FALSE(c->HitTest(300, 250));
}

TEST_F(UICompGeometryTest, InView) {
    UIComp* c = Box("c", 2, 0.5f, 100, 50);
    EXPECT_TRUE(c->IsInView());  // a positive depth counts as in view, even far outside the screen
    c->position[2] = -0.3f;      // at depth 0 the box decides
    EXPECT_FALSE(c->IsInView());
    c->position[0] = 0.99f;
    EXPECT_TRUE(c->IsInView());
    c->position[0] = 1.5f;
    c->angle[2] = (float)M_PI / 2;  // turned, the box is the rotated extent around the centre
    EXPECT_FALSE(c->IsInView());
    c->kind = UICOMP_MARKER;
    EXPECT_TRUE(c->IsInView());
}

TEST_F(UICompGeometryTest, RelativePositions) {
    UIComp* root = Box("root", 0, 0, 200, 100);
    UIComp* child = Box("child", 0, 0, 10, 10);
    float x, y;
    child->ToRelativePosition(640, 72, &x, &y);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.1f);
    child->parent = root;
    child->ToRelativePosition(50, 50, &x, &y);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    child->position_type = UI_POSITION_ABSOLUTE;
    child->ToRelativePosition(50, 50, &x, &y);
    EXPECT_FLOAT_EQ(x, 50);
}

TEST_F(UICompGeometryTest, MetricsReadBeforeAnyoneSetThemLogOnce) {
    VQI_ResetUIMetrics();
    ClearLog();
    UIComp* c = Box("c", 0.5f, 0.5f, 10, 10);
    float x, y;
    c->GetAbsolutePosition(&x, &y);
    c->GetAbsolutePosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 640);
    EXPECT_EQ(CountLog("UI metrics are not available yet"), 1);
}

}  // namespace

namespace {

// Inside a walk, what each component inherits along its chain equals what the plain calls
// compute, for a tree of every kind of link: hidden, fading, faded out, inactive, see-through,
// turned, scaled, raised, not inheriting angle or scale, under a clipping touch field.
TEST_F(UICompGeometryTest, AWalkGivesWhatThePlainChainCallsGive) {
    std::vector<UIComp*> all;
    UIComp* field = Make("field", "TouchField");
    field->clips_children = true;
    field->unscaled_width = field->unscaled_height = 300;
    all.push_back(field);
    for (int i = 0; i < 40; ++i) {
        UIComp* c = Make(("c" + std::to_string(i)).c_str());
        c->parent = i == 0 ? field : all[(size_t)(i * 7) % all.size()];
        c->position[0] = 0.01f * (float)(i % 5), c->position[1] = 0.02f * (float)(i % 3);
        c->position[2] = i % 4 == 0 ? -0.001f : 0.0005f * (float)i;
        c->angle[2] = 0.1f * (float)(i % 6);
        c->angle[0] = i % 9 == 0 ? 0.2f : 0;
        c->scale = 1 + 0.05f * (float)(i % 3);
        c->alpha = i % 5 == 0 ? 0.5f : 1;
        c->visible = i % 11 != 3;
        c->active = i % 13 != 4;
        c->fading = i % 17 == 5;
        c->fading_akey = i % 34 == 5 ? 0 : 0.75f;
        c->inherit_angle = i % 7 != 2;
        c->inherit_scale = i % 8 != 1;
        c->unscaled_width = c->width = 20 + (float)i;
        c->unscaled_height = c->height = 10 + (float)i;
        all.push_back(c);
    }
    // Twice, the second walk after the first has computed everything once.
    for (int walk = 0; walk < 2; ++walk) {
        UIChainPass pass;
        for (size_t i = all.size(); i-- > 0;) {
            UIComp* c = all[i];
            SCOPED_TRACE(c->name.Get());
            EXPECT_EQ(c->ChainVisible(), c->IsVisibleInChain());
            EXPECT_EQ(c->ChainActive(), c->IsActiveInChain());
            EXPECT_EQ(c->ChainInteractive(), c->IsInteractive());
            EXPECT_EQ(c->ChainAlpha(), c->GetAbsoluteAlpha());
            EXPECT_EQ(c->ChainInView(), c->IsInView());
            EXPECT_EQ(c->ChainClippingTouchField(), UIComp::FindClippingTouchField(c));
            float chained[16], plain[16];
            c->ChainWorldTransform(chained);
            c->GetWorldTransform(plain);
            for (int k = 0; k < 16; ++k) EXPECT_EQ(chained[k], plain[k]) << k;
        }
    }
    // A change after a component's step reaches its children once the walk forgets it.
    UIChainPass pass;
    UIComp* child = all[2];
    ASSERT_TRUE(child->ChainVisible());
    child->parent->visible = false;
    EXPECT_TRUE(child->ChainVisible()) << "the walk keeps what it computed";
    child->parent->ForgetChain();
    child->ForgetChain();
    EXPECT_FALSE(child->ChainVisible());
}

}  // namespace
