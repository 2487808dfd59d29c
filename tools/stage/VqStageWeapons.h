#pragma once
// vqstage's weapon commands.
#include <cstdint>

// Prints the weapon type's values as JSON; 1 when the file is not a weapon file.
int PrintWeaponJson(const char* fileName);
// Fires the weapon for the given frames and prints the projectile trace. With a wall file, that actor
// stands 300 units ahead, the shooter aims straight at it, and the end of the trace gives the wall's
// hit points and how far any projectile came.
int RunShootCommand(const char* weaponFile, uint32_t seed, int frames, const char* wallFile = nullptr);
