/*
 * Manages ground marks as nodes from one fixed-size pool, each linked into the circular list of
 * the stage cell it lies on. Adding a mark takes a node, fills it and attaches it, which also
 * decides whether it is baked or fades by age. Drawing walks a cell's list, and sweeping unlinks
 * finished nodes and returns them to the pool. The pool must be initialised first, since until
 * then allocation yields null.
 */
#include "stage/GroundDecals.h"

#include <cmath>
#include <cstring>

#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"
#include "stage/GameInterfaces.h"
#include "stage/GroundTile.h"

namespace {

GroundDecalNode* s_nodes = nullptr;
GroundDecalNode* s_free = nullptr;
int s_freeCount = 0;

bool TileFades(const StageCell* cell) {
    const GroundTileType* tile = cell->tile.tile;
    return tile && tile->bitmap && (tile->bitmap->flags & 1) != 0;
}

// The cell's head is itself a link in the circle, so removing the first or last node needs no
// special case.
void Unlink(GroundDecalNode* node) {
    node->previous->next = node->next;
    node->next->previous = node->previous;
    node->next = node->previous = nullptr;
}

// Stage time counts milliseconds: a node created at 2000 and read at 3500 is 1.5 seconds old.
float AgeOf(const Stage* stage, const GroundDecalNode* node) {
    return (float)(stage->GetTime() - node->created) * 0.001f;
}

}  // namespace

void GroundDecalNodePool::Init() {
    // Freeing first lets Init be repeated without leaking. Cell lists must be emptied beforehand,
    // as their links point into the array deleted here.
    Free();
    s_nodes = new GroundDecalNode[kSize];
    memset(static_cast<void*>(s_nodes), 0, sizeof(GroundDecalNode) * kSize);
    s_free = nullptr;
    // Counting down leaves node 0 at the front, so a fresh pool hands out nodes in ascending
    // order.
    for (int i = kSize - 1; i >= 0; --i) {
        s_nodes[i].blend_mode = VQ_BLEND_NORMAL;
        s_nodes[i].next = s_free;
        s_free = &s_nodes[i];
    }
    s_freeCount = kSize;
}

void GroundDecalNodePool::Free() {
    delete[] s_nodes;
    s_nodes = nullptr;
    s_free = nullptr;
    s_freeCount = 0;
}

GroundDecalNode* GroundDecalNodePool::Allocate() {
    GroundDecalNode* node = s_free;
    if (!node) return nullptr;
    s_free = static_cast<GroundDecalNode*>(node->next);
    node->next = node->previous = nullptr;
    --s_freeCount;
    return node;
}

// Ignores null and pointers outside the pool. The node must already be off its cell list, because
// its links are overwritten here.
void GroundDecalNodePool::Release(GroundDecalNode* node) {
    if (!node || !s_nodes || node < s_nodes || node >= s_nodes + kSize) return;
    node->previous = nullptr;
    node->next = s_free;
    s_free = node;
    ++s_freeCount;
}

int GroundDecalNodePool::GetFreeCount() { return s_freeCount; }

// Full strength until one second before kGroundDecalFadeEnd, then linear: a quarter second before
// the end gives 0.25, and from the end on 0.
float GroundDecal_FadeFactor(float age) {
    float f = kGroundDecalFadeEnd - age;
    return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
}

// Returns null when the pool is exhausted or the stage refuses the mark; a null colour means
// opaque white.
GroundDecalNode* Stage::AddGroundDecal(vq_bitmap_t* bitmap, float x, float y, const float colour[4], float angle,
                                       float scale) {
    GroundDecalNode* node = GroundDecalNodePool::Allocate();
    if (!node) return nullptr;
    node->flags = GROUND_DECAL_NODE_ADDED | GROUND_DECAL_NODE_BAKE;
    node->bitmap = bitmap;
    node->position[0] = x;
    node->position[1] = y;
    node->position[2] = 0.0f;
    node->angle = angle;
    node->scale = scale;
    for (int c = 0; c < 4; ++c) node->colour[c] = colour ? colour[c] : 1.0f;
    node->blend_mode = VQ_BLEND_NORMAL;
    node->created = time;
    return AttachGroundDecalNode(node) ? node : nullptr;
}

// Takes over the node: on refusal it goes straight back to the pool, so the caller must not use or
// release it after false.
bool Stage::AttachGroundDecalNode(GroundDecalNode* node) {
    if (!node) return false;
    // The editor shows the stage as saved: marks made while it is open are dropped, except while
    // particle effects are being tried out in it.
    if (!cells || (editor_open && !ScreenManager::IsScreenInStack("ParticleEffectEditor"))) {
        GroundDecalNodePool::Release(node);
        return false;
    }
    StageCell* cell = GetCellAtPosition(node->position[0], node->position[1]);
    if (TileFades(cell)) {
        // Light is multiplied into the stored colour once, so 0.8 under light 0.5 stays 0.4 even
        // if the lighting changes later. Alpha is left alone.
        node->flags = (node->flags & ~(uint32_t)GROUND_DECAL_NODE_BAKE) | GROUND_DECAL_NODE_FADE;
        float light[4];
        GetLightColorAt(node->position, light);
        for (int c = 0; c < 3; ++c) node->colour[c] *= light[c];
    }
    GroundDecalLink* head = &cell->decals;
    // Linking just before the head appends at the tail, so newer marks are drawn over older ones.
    node->next = head;
    node->previous = head->previous;
    head->previous->next = node;
    head->previous = node;
    ground_texture_valid = false;
    return true;
}

void Stage_DrawGroundDecalNodes(Stage* stage, StageCell* cell, unsigned mask) {
    vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    if (!g || !cell) return;
    for (GroundDecalLink* link = cell->decals.next; link != &cell->decals; link = link->next) {
        GroundDecalNode* node = static_cast<GroundDecalNode*>(link);
        if (!(node->flags & mask) || !node->bitmap) continue;
        // Works on a copy, since writing the factor back to the node would compound the fade with
        // every draw.
        float alpha = node->colour[3];
        if (node->flags & GROUND_DECAL_NODE_FADE) alpha *= GroundDecal_FadeFactor(AgeOf(stage, node));
        g->SetBlend(node->blend_mode);
        g->SetColor(&node->colour[0], &node->colour[1], &node->colour[2]);
        g->SetAlpha(&alpha);
        g->DrawBitmapRS(node->bitmap, &node->position[0], &node->position[1], &node->angle, &node->scale);
    }
}

void Stage_SweepGroundDecalNodes(Stage* stage, StageCell* cell, unsigned mask) {
    if (!cell) return;
    GroundDecalLink* link = cell->decals.next;
    while (link != &cell->decals) {
        GroundDecalNode* node = static_cast<GroundDecalNode*>(link);
        // Steps on before the node is released, because Unlink clears its next pointer.
        link = link->next;
        // A baking node goes once it shares a bit with the mask, so it has to be drawn with that
        // mask first or the mark is lost. Fading nodes go by age, whatever the mask.
        bool baked = (node->flags & GROUND_DECAL_NODE_BAKE) && (node->flags & mask);
        bool fadedOut = (node->flags & GROUND_DECAL_NODE_FADE) && AgeOf(stage, node) > kGroundDecalFadeEnd;
        if (!baked && !fadedOut) continue;
        Unlink(node);
        GroundDecalNodePool::Release(node);
    }
}

void Stage_ReleaseGroundDecalNodes(StageCell* cells, int count) {
    if (!cells) return;
    for (int i = 0; i < count; ++i) {
        GroundDecalLink* head = &cells[i].decals;
        // A null next means the list head was never set up, so there is nothing to release.
        if (!head->next) continue;
        while (head->next != head) {
            GroundDecalNode* node = static_cast<GroundDecalNode*>(head->next);
            Unlink(node);
            GroundDecalNodePool::Release(node);
        }
    }
}

int Stage_CountGroundDecalNodes(const StageCell* cell) {
    int n = 0;
    for (const GroundDecalLink* link = cell->decals.next; link && link != &cell->decals; link = link->next) ++n;
    return n;
}
