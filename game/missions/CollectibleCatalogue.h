#pragma once
// The collectible catalogue "kvorn/collectibles.xml" (array COLLECTIBLES, the file's first array;
// the node id is the collectible id) as the game rules own it: counting and listing the
// collectibles, their attributes, the found ones still to present on the information screen
// ("KvornCollectibleInfo"), and the two collectibles that switch engine settings. A member of
// KvornGameState; the collectible renderer's look-up (actors/ActorRendererBitmaps.h) reads the
// installed catalogue. Main thread.
#include <cstdint>

class DMArray;
class DMNode;
class nString;

class CollectibleCatalogue {
public:
    // Reads the catalogue (again); false with one report when the file is missing, broken or does
    // not start with COLLECTIBLES (the catalogue is then empty).
    bool Load();
    void Clear() { array_ = nullptr; }

    int GetCount() const;
    const char* GetIdByIndex(int index) const;
    DMNode* GetNodeByIndex(int index) const;
    const char* GetEnhancementsByIndex(int index) const;
    DMNode* FindCollectible(const char* id) const;
    const char* GetCollectibleValue(const char* id, const char* attribute) const;
    // Collectibles the active profile holds as found.
    int CountFound() const;
    // Some collectible is found and not yet acknowledged (false without a catalogue).
    bool HasNewFound() const;
    // "ItemId" = id to "KvornCollectibleInfo", then pushed on top.
    void ShowCollectibleInfo(const char* id) const;
    // True when the information screen is on the stack or was now pushed for the first found and
    // unacknowledged collectible in file order; false when there is none.
    bool ShowNextNewCollectible() const;
    // hard_film_grain and twisted_bones follow TENTACLE_STATUE, friendly_fire follows FRIENDLY_FIRE.
    void ApplyEnabledEffects() const;

    // The renderer's look-up (CollectibleCatalog::SetLookup) answering from the game's catalogue.
    static bool RendererLookup(const char* id, nString* bitmap_name, nString* display_name);

private:
    DMArray* array_ = nullptr;  // the data manager's, not owned
};
