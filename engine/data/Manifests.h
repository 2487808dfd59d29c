#pragma once
// Manifests: engine data files whose first array lists files by node id. The file system decides
// which manifest belongs to a search path (VQFileSystem::AddManifest); this unit reads them
// through the engine's data manager and keeps the loaded lists, newest first.
class EngineDMArray;
class EngineDMDatabase;
class EngineDMNode;

// Makes VQFileSystem::AddManifest read manifests with VQI_LoadManifest. Done at static
// initialisation in every program that links this unit; start-up may call it again.
void VQI_InstallManifestLoader();

// Reads the manifest through EngineDataManager::GetDatabase; a database with a first array goes
// to the front of the lists. Returns 1 when the manifest has a file list, else 0.
int VQI_LoadManifest(const char* path);

// The loaded manifests, newest first (index 0).
int VQI_GetManifestCount();
EngineDMDatabase* VQI_GetManifestDatabase(int index);
EngineDMArray* VQI_GetManifestArray(int index);

// The first node with the id in the manifests' file lists, newest list first, or null.
EngineDMNode* VQI_FindManifestNode(const char* id);

// The stored image file for a resource name: the node of the name, or, for a name without
// extension, of the name with ".png", ".jpg", ".tga" or ".bms"; null when none.
const EngineDMNode* VQI_FindImageFile(const char* name);

// Forgets the lists (tests, end of process); the databases stay in the data manager's cache.
void VQI_ClearManifests();
