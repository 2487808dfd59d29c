#pragma once
// The world's type loaders read their files through held databases. A load may start another one
// that reads the same file (a weapon file named as its own projectile, an actor file named as its
// own weapon, a file holding both kinds): each loader holds the cached database while it reads, and
// the database leaves the data manager's cache only when the last holder lets go of it, never
// under a reader that still walks its nodes.
#include "data/DataManager.h"

// The cached database of the path (loaded on first use), held until World_LetGoOfDatabase; never
// null.
DMDatabase* World_HoldDatabase(const char* path);
// Ends one hold; the last one releases the database from the data manager's cache. Null is
// ignored; a database nobody holds is released at once.
void World_LetGoOfDatabase(DMDatabase* database);
