#pragma once
// The one cache of particle effects by file name (declared with the world's particle interface in
// stage/ParticleSystem.h), and what the library adds for tests and tools.
#include <cstdint>

#include "particles/ParticleEffect.h"
#include "stage/ParticleSystem.h"

// The particle operations installed into the world (ParticleEffectLibrary::Init does it too).
void Particles_InstallSubsystem();
// Effects in the cache (tests).
int32_t Particles_GetEffectCount();
// Where the help file goes.
extern const char* const kParticleHelpFilePath;
