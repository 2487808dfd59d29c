#pragma once
// The builder's matrix and key helpers (internal to vqmodel).
#include "ModelTool.h"

namespace vqmodel {

void QuatToMatrix(const float q[4], float m[16]);
// Rz x Ry x Rx of the angles in degrees (x applied first).
void EulerToMatrix(const float degrees[3], float m[16]);
// The bind frame of a bone: +y from head to tail by the shortest arc from the model's +y, at the head.
void BoneBind(Bone* bone);
// The bone's bind relative to its parent's bind (its own bind for a root).
void RestOf(const std::vector<Bone>& bones, int b, float rest[16]);
// Translation, rotation and uniform scale of a matrix; scale_spread (when given) receives how far
// the three axis lengths stray from their mean. false for a zero scale.
bool KeyFromMatrix(const float m[16], Key* key, float* scale_spread);
// The engine's key of a bone whose transform relative to its parent's animated frame is `local`:
// L = (B_p^-1 B_c)^-1 x local.
Key LocalKey(const std::vector<Bone>& bones, int b, const float local[16]);

}  // namespace vqmodel
