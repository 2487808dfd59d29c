/*
 * Combines a node array borrowed from the data manager with the found, acknowledged and enabled
 * flags of the progression's meta state. Load has to succeed first; until then the count is 0 and
 * look-ups give null, so the loops simply do nothing. Access by index goes through GetNodeByIndex
 * and access by id through FindCollectible, which hold the range and null checks for the others.
 * The flags are read afresh at each call, so there is no cached result to refresh.
 */
#include "missions/CollectibleCatalogue.h"

#include <string.h>

#include "core/Log.h"
#include "data/DataManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/ProgramCalls.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "stage/WorldServices.h"

namespace {
const char kFile[] = "kvorn/collectibles.xml";
const char kInfoScreen[] = "KvornCollectibleInfo";
// Ids longer than this name no collectible (they come from screen messages and key values).
const size_t kMaxIdLength = 255;

bool UsableId(const char* id) { return id && *id && strlen(id) <= kMaxIdLength; }
}  // namespace

bool CollectibleCatalogue::Load() {
    // Dropped before reading, so a failed reload cannot leave the former array in use.
    array_ = nullptr;
    const std::string path = MetaText::DataPath(kFile);
    DMDatabase* database = DataManager::GetDatabase(path.c_str());
    if (!database) {
        VQ_Log(1, "CollectibleCatalogue: '%s' could not be read; the game has no collectibles.", kFile);
        return false;
    }
    DMArray* first = database->GetNumberOfArrays() > 0 ? database->GetArrayByIndex(0) : nullptr;
    if (!first || !first->id || strcmp(first->id, "COLLECTIBLES") != 0) {
        VQ_Log(1, "CollectibleCatalogue: the first array of '%s' is not COLLECTIBLES; the game has no collectibles.",
               kFile);
        return false;
    }
    array_ = first;
    return true;
}

int CollectibleCatalogue::GetCount() const { return array_ ? array_->GetNumberOfNodes() : 0; }

DMNode* CollectibleCatalogue::GetNodeByIndex(int index) const {
    return array_ && index >= 0 && index < array_->GetNumberOfNodes() ? array_->GetNodeByIndex(index) : nullptr;
}

// The string belongs to the node and is not a copy. Null stands for a bad index as well as for a
// node without an id, so callers test it before use.
const char* CollectibleCatalogue::GetIdByIndex(int index) const {
    DMNode* node = GetNodeByIndex(index);
    return node ? node->id : nullptr;
}

const char* CollectibleCatalogue::GetEnhancementsByIndex(int index) const {
    DMNode* node = GetNodeByIndex(index);
    return node ? node->GetValue("enhancements") : nullptr;
}

DMNode* CollectibleCatalogue::FindCollectible(const char* id) const {
    return array_ && UsableId(id) ? array_->GetNode(id) : nullptr;
}

const char* CollectibleCatalogue::GetCollectibleValue(const char* id, const char* attribute) const {
    DMNode* node = FindCollectible(id);
    return node && attribute ? node->GetValue(attribute) : nullptr;
}

// Walks the catalogue and not the profile: a found id that the file does not list is not counted.
int CollectibleCatalogue::CountFound() const {
    const KvornMetaState& meta = ProgressionModule::GetMetaState();
    int found = 0;
    for (int i = 0; i < GetCount(); ++i) {
        const char* id = GetIdByIndex(i);
        if (id && meta.IsCollectibleFound(id)) ++found;
    }
    return found;
}

bool CollectibleCatalogue::HasNewFound() const {
    const KvornMetaState& meta = ProgressionModule::GetMetaState();
    for (int i = 0; i < GetCount(); ++i) {
        const char* id = GetIdByIndex(i);
        if (id && meta.IsCollectibleFound(id) && !meta.IsCollectibleAcknowledged(id)) return true;
    }
    return false;
}

void CollectibleCatalogue::ShowCollectibleInfo(const char* id) const {
    if (!id) return;
    // Sent before the push, so that the screen has its item when it comes up.
    FrameworkScreens::SendScreenMessage(kInfoScreen, "ItemId", id);
    FrameworkScreens::PushScreenByName(kInfoScreen, 0);
}

// Presents one collectible per call. With A acknowledged and B and C newly found, B is shown, and
// C gets its turn only after B is acknowledged. That does not happen here: until it does, a call
// made after the screen closes shows B again.
bool CollectibleCatalogue::ShowNextNewCollectible() const {
    if (ProgramCalls::IsScreenInStack(kInfoScreen)) return true;
    const KvornMetaState& meta = ProgressionModule::GetMetaState();
    for (int i = 0; i < GetCount(); ++i) {
        const char* id = GetIdByIndex(i);
        if (!id || !meta.IsCollectibleFound(id) || meta.IsCollectibleAcknowledged(id)) continue;
        ShowCollectibleInfo(id);
        return true;
    }
    return false;
}

// Writes the settings in both directions, so disabling a collectible also switches its effect off
// at the next call.
void CollectibleCatalogue::ApplyEnabledEffects() const {
    const KvornMetaState& meta = ProgressionModule::GetMetaState();
    const bool tentacle = meta.IsCollectibleEnabled("TENTACLE_STATUE");
    EngineSettings::SetBool("hard_film_grain", tentacle);
    EngineSettings::SetBool("twisted_bones", tentacle);
    EngineSettings::SetBool("friendly_fire", meta.IsCollectibleEnabled("FRIENDLY_FIRE"));
}

// Either output may be null. An unknown id leaves both untouched, while a known one with a missing
// attribute sets that output to empty text, so no earlier value remains.
bool CollectibleCatalogue::RendererLookup(const char* id, nString* bitmap_name, nString* display_name) {
    DMNode* node = KvornGame::Get().collectibles.FindCollectible(id);
    if (!node) return false;
    const char* bitmap = node->GetValue("bm");
    const char* name = node->GetValue("name");
    if (bitmap_name) bitmap_name->Set(bitmap ? bitmap : "");
    if (display_name) display_name->Set(name ? name : "");
    return true;
}
