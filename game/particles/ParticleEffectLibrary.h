#pragma once
// The one cache of particle effects by file name (declared with the world's particle interface in
// stage/ParticleSystem.h), and what the library adds for tests and tools.
#include <cstdint>

#include "particles/ParticleEffect.h"
#include "stage/ParticleSystem.h"

// The particle operations installed into the world (ParticleEffectLibrary::Init does it too).
void Particles_InstallSubsystem();
// Where the effect files' developer messages go (the game's on-screen message list); without one
// they are logged as warnings.
typedef void (*ParticleDeveloperMessageHandler)(const char* fmt, ...);
void Particles_SetDeveloperMessageHandler(ParticleDeveloperMessageHandler handler);
// Effects in the cache (tests).
int32_t Particles_GetEffectCount();
// Where the help file goes.
extern const char* const kParticleHelpFilePath;
