#pragma once
// vqstage's weapon commands.
#include <cstdint>

// Prints the weapon type's values as JSON; 1 when the file is not a weapon file.
int PrintWeaponJson(const char* fileName);
// Fires the weapon for the given frames and prints the projectile trace.
int RunShootCommand(const char* weaponFile, uint32_t seed, int frames);
