#pragma once
// Floating texts: the world's helpers (actors/ActorPresentation.h) become text particles of the
// stage's main particle system.
class ParticleSystem;

// Installs the hook the helpers spawn through.
void Particles_InstallFloatingTexts();
// The records filled since the last spawn (tests).
int Particles_GetPendingFloatingTextCount();
// Text particles of every record filled since the last call, into the system.
void Particles_SpawnFloatingTexts(ParticleSystem* system);
