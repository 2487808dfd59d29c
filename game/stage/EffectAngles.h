#pragma once
// The turn a particle effect is spawned with: angles about x, y and z (radians) as the effects'
// rotation quaternion, in the order the effect library applies them. Shared by the effect library
// and the behaviours that fill spawn records themselves.
void EffectAnglesToQuaternion(const float angles[3], float q[4]);
