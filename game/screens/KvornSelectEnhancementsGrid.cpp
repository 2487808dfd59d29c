/*
 * Drives the grid where enhancements are bought, installed into the slots of one group and taken
 * out again. The catalogue is turned into entries, one per numbered cell; the meta state holds the
 * truth about purchases and slots, and the entries mirror it. A click changes the meta state at
 * once, while flying icons only animate the change afterwards. Hovering sets a target, and a short
 * switch animation fills the info panel halfway through. Purchases go out to the confirmation
 * screen and come back as messages. A new group or category filter shows at the next rebuild of
 * the entries, on entering or on "LoadoutChanged".
 */
#include "screens/KvornSelectEnhancementsGrid.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "actors/CombatServices.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/WeaponType.h"
#include "audio/AudioManager.h"
#include "audio/AudioService.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/ProgramCalls.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/AnalyticsEvents.h"
#include "missions/ProgressionModule.h"
#include "player/AbilityDefinition.h"
#include "screens/GameScreenServices.h"
#include "screens/KvornPurchaseConfirmation.h"
#include "screens/MetagameServices.h"
#include "screens/TutorialManager.h"
#include "script/VirtualCurrency.h"
#include "stage/TripatchLine.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/NinePatch.h"
#include "ui/components/UICompEmitter.h"
#include "ui/components/UICompMarker.h"
#include "ui/components/UICompTouchField.h"

namespace {

const float kPi = 3.14159265f;
const float kTwoPi = 6.2831855f;
// Limits both the entries built and the cells looked up, so cell numbers run from 0 to 199.
const int kMaxCells = 200;

KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }

// A NaN passes through unchanged, since both comparisons are false for it; OnUpdate therefore
// filters dt before using it.
float Clamp(float x, float low, float high) { return x < low ? low : (x > high ? high : x); }

bool StartsWith(const char* text, const char* prefix) { return text && strncmp(text, prefix, strlen(prefix)) == 0; }

// The number after the prefix: 1 to 9 decimal digits, else -1.
int NumberAfter(const char* name, const char* prefix) {
    // An empty prefix matches any text that is not null, so the slot messages use it to read a
    // bare number. "Enhancement_12" gives 12 and "Enhancement_x" gives -1.
    if (!StartsWith(name, prefix)) return -1;
    return MetaText::ReadDigits(name + strlen(prefix));
}

const char* Text(const std::string& s) { return s.c_str(); }

// Works on plain text and not through printf, so another percent sign in a translated format has
// no effect.
std::string Filled(const std::string& format, const std::string& value) {
    std::string text = format;
    MetaText::ReplaceAll(&text, "%s", value);
    return text;
}

// Opens a component's drawing; each path that calls it has to reach Epilogue, so early returns
// belong before it.
void Prologue(UIComp* component) { Metagame::BeginCompDraw(component); }
void Epilogue() { Metagame::EndCompDraw(); }

void SetColour(float r, float g, float b) { VQ_Graphics_SetColor(&r, &g, &b); }
void SetAlpha(float a) { VQ_Graphics_SetAlpha(&a); }

// The grids' pictures, each loaded once (one reference) and held until a grid is left: loading one
// on every draw raised its count every frame.
std::map<std::string, vq_bitmap_t*>& Pictures() {
    static std::map<std::string, vq_bitmap_t*> pictures;
    return pictures;
}

// The result may be null and is valid only until ReleasePictures, so callers fetch it again for
// each draw and do not store it.
vq_bitmap_t* Picture(const char* file) {
    if (!file) return nullptr;
    std::map<std::string, vq_bitmap_t*>& pictures = Pictures();
    auto found = pictures.find(file);
    if (found != pictures.end()) return found->second;
    vq_bitmap_t* bitmap = VQ_Graphics_LoadBitmap(file, VQ_CACHE_FULL_DATA);
    pictures[file] = bitmap;  // a failed load is remembered too: reported once, not every frame
    return bitmap;
}

void ReleasePictures() {
    for (auto& entry : Pictures())
        if (entry.second) VQ_Graphics_ReleaseBitmap(entry.second);
    // Without the clearing, the next Picture call would hand out bitmaps whose reference was just
    // given back.
    Pictures().clear();
}

void DrawCentred(vq_bitmap_t* bitmap, float x, float y, float angle, float scale) {
    if (bitmap) VQ_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
}

// The icon under a tint: an enhancement's icon drawing sets its own colour, so the tint is laid
// over that colour for the draw (the installed cell's orange was drawn white).
void DrawIconOf(Enhancement* e, vq_bitmap_t* fallback, float x, float y, float angle, float scale,
                const float tint[3] = nullptr) {
    if (!e) {
        DrawCentred(fallback, x, y, angle, scale);
        return;
    }
    // The enhancement is the shared catalogue object, so its colour is put back after the draw.
    // Otherwise the tint would multiply in again each frame: a channel of 0.5 under a tint of 0.6
    // is drawn as 0.3, and would be 0.18 on the next frame.
    float own[3] = {e->color[0], e->color[1], e->color[2]};
    if (tint)
        for (int i = 0; i < 3; ++i) e->color[i] = own[i] * tint[i];
    e->DrawIcon(x, y, angle, scale);
    for (int i = 0; i < 3; ++i) e->color[i] = own[i];
}

// The tap-selection mode of touch devices: the first tap only selects.
bool TapSelection() { return ScreenManager::Data().touch_supported && !ScreenManager::Data().mouse_supported; }

// Entries without a category take no place in the price order.
bool IsOfferedCategory(const Enhancement* e) { return e && e->category.Length() > 0; }

}  // namespace

KvornSelectEnhancementsGrid::KvornSelectEnhancementsGrid(const char* name, const char* layout)
    : layout_(layout ? layout : "") {
    SetName(name);
    covers_screen = true;
}

// The translated formats are fetched here once and reused by every later text. An empty layout
// name loads no UI.
bool KvornSelectEnhancementsGrid::OnLoad() {
    open_sound = VQ_Audio_GetSound("sfx/open-enhancement-select");
    remove_sound = VQ_Audio_GetSound("sfx/enhancement_remove_from_slot");
    switching = false;
    switch_progress = 0.0f;
    target = -1;
    earn_format_ = MetaText::Translated("Earn %s more to unlock for purchase.");
    slot_format_ = MetaText::Translated("Purchase new slot for %s");
    locked_text_ = MetaText::Translated("Locked");
    if (!layout_.empty()) LoadUI(layout_.c_str());
    return true;
}

// Both hold pointers to components of the layout that was replaced. Dropping the flights loses
// only animation, because the slots were already changed by the click.
void KvornSelectEnhancementsGrid::OnUIReloaded() {
    flying_icons.clear();
    replace_candidate = nullptr;
}

// The price depends on place, not on the enhancement itself: it counts the offered entries that
// come before it in the catalogue and belong to the same group. The third one of a group has k =
// 2. Without a group, or without its category list, all offered entries before it count.
int32_t KvornSelectEnhancementsGrid::EnhancementCost(const Enhancement* enhancement) {
    if (!IsOfferedCategory(enhancement)) return KvornMetaState::GetDefaultEnhancementCost(0);
    const std::string group = Meta().FindEnhancementGroupForCategory(enhancement->category.Get());
    const char* categories = nullptr;
    if (!group.empty()) {
        DMDatabase* groups = DataManager::GetDatabase(MetaText::DataPath("kvorn/enhancement-groups.xml").c_str());
        DMArray* array = groups ? groups->GetArray(group.c_str()) : nullptr;
        categories = array ? array->GetArrayValue("categories") : nullptr;
    }
    int k = 0;
    const int count = EnhancementManager::GetNumberOfEnhancements();
    for (int i = 0; i < count; ++i) {
        const Enhancement* e = EnhancementManager::GetEnhancementByIndex(i);
        if (e == enhancement) break;
        if (!IsOfferedCategory(e)) continue;
        if (categories && !MetaText::ListHas(categories, e->category.Get())) continue;
        ++k;
    }
    return KvornMetaState::GetDefaultEnhancementCost(k);
}

// ---- Entries, cells, slots ----

std::vector<int32_t> KvornSelectEnhancementsGrid::CatalogueCosts() {
    // One pass over the catalogue: each categorised entry's place in its home group (or among all
    // categorised ones when no group holds its category).
    const int count = EnhancementManager::GetNumberOfEnhancements();
    // Sized by the catalogue and filled with the first price, so an index here is a catalogue
    // index and skipped entries still have a value.
    std::vector<int32_t> costs(count > 0 ? count : 0, KvornMetaState::GetDefaultEnhancementCost(0));
    std::map<std::string, std::string> home;  // category -> group
    std::map<std::string, int> places;        // group -> entries so far
    int all = 0;
    for (int i = 0; i < count; ++i) {
        const Enhancement* e = EnhancementManager::GetEnhancementByIndex(i);
        if (!IsOfferedCategory(e)) continue;
        // The group of a category is looked up once and remembered, also when the answer is that
        // no group holds it.
        auto found = home.find(e->category.Get());
        if (found == home.end())
            found = home.emplace(e->category.Get(), Meta().FindEnhancementGroupForCategory(e->category.Get())).first;
        // For offered entries of groups A, B, A the places are 0, 0 and 1. A fourth one without a
        // group takes the count of all offered entries before it, here 3.
        costs[i] = KvornMetaState::GetDefaultEnhancementCost(found->second.empty() ? all : places[found->second]++);
        ++all;
    }
    return costs;
}

// Rebuilds the whole list, so a GridEntry pointer or reference taken earlier is no longer valid.
// Nodes and enhancements are paired by index and must therefore be in the same order. The medals
// field has to be current, as labels and acknowledgement are worked out from it.
void KvornSelectEnhancementsGrid::BuildEntries() {
    entries.clear();
    const std::vector<int32_t> costs = CatalogueCosts();
    DMArray* catalogue =
        DataManager::GetArray(MetaText::DataPath("enhancements/enhancements.xml").c_str(), "ENHANCEMENTS");
    const int nodes = catalogue ? catalogue->GetNumberOfNodes() : 0;
    for (int i = 0; i < nodes && (int)entries.size() < kMaxCells; ++i) {
        DMNode* node = catalogue->GetNodeByIndex(i);
        Enhancement* e = EnhancementManager::GetEnhancementByIndex(i);
        if (!node || !e || !node->GetValue("category")) continue;
        if (!category_filter.empty() &&
            (e->category.Length() == 0 || !MetaText::ListHas(category_filter.c_str(), e->category.Get())))
            continue;
        GridEntry entry;
        // Counts only the entries kept and equals the cell number, while i stays the catalogue
        // index that the costs need: if nodes 0, 3 and 5 pass the filter, they land in cells 0, 1
        // and 2.
        entry.index = (int32_t)entries.size();
        entry.enhancement = e;
        entry.icon = e->GetIcon();
        entry.id = e->GetId();
        entry.title = MetaText::Translated(e->GetTitle());
        entry.description = e->GetDescription();
        if (MetaText::ListHas(e->tags.Get(), "NOT_IMPLEMENTED")) entry.title += "|#ff0000|(UNIMPLEMENTED)|#ffffff|";
        if (MetaText::ListHas(e->tags.Get(), "REQUIRES_TESTING")) entry.title += "|#ff5500|(UNTESTED)|#ffffff|";
        entry.purchased = Meta().IsEnhancementPurchased(Text(entry.id));
        entry.cost = i < (int)costs.size() ? costs[i] : EnhancementCost(e);
        // A bought entry needs no medals, so every later test of medals against the requirement
        // passes for it.
        entry.medal_requirement = entry.purchased ? 0 : e->medal_requirement;
        // An entry still locked by medals counts as acknowledged here, which keeps the "!" badge
        // off it until the player has enough.
        entry.acknowledged =
            medals >= entry.medal_requirement ? Meta().IsEnhancementAcknowledged(Text(entry.id)) : true;
        // The order decides: with a requirement of 30, 12 medals show the medal count and 30
        // medals show the price. A bought entry has no label, which leaves its place free for the
        // "TOGGLE" hint.
        if (entry.purchased)
            entry.label.clear();
        else if (NeverUnlocked(entry.medal_requirement))
            entry.label = locked_text_;  // no medal count opens it: a count of 999 would read as a goal
        else if (medals < entry.medal_requirement)
            entry.label = KvornGame::FormatMedalCount(entry.medal_requirement);
        else
            entry.label = KvornGame::FormatCredits(entry.cost);
        // Brings the two records together: what was acknowledged before must not stay flagged as a
        // new feature.
        if (Meta().IsEnhancementAcknowledged(Text(entry.id))) Meta().SetFeatureNew(Text(entry.id), false);
        entries.push_back(entry);
    }
}

UIComp* KvornSelectEnhancementsGrid::Cell(int n) const {
    char id[32];
    snprintf(id, sizeof id, "Enhancement_%d", n);
    return GetComp(id);
}

UIComp* KvornSelectEnhancementsGrid::SlotComp(int s) const {
    char id[40];
    snprintf(id, sizeof id, "SelectedEnhancement_%d", s);
    return GetComp(id);
}

// Without a group there are no slots, so every loop over slots simply does nothing.
int KvornSelectEnhancementsGrid::NumSlots() const {
    return slot_group_key.empty() ? 0 : Meta().GetNumSlotsInGroup(slot_group_key.c_str());
}

// Rebuilds the flags from the slots instead of adjusting them. A slot may hold an enhancement that
// the filter keeps out of this grid; it marks no entry and is not counted by InstalledCount.
void KvornSelectEnhancementsGrid::MarkInstalled() {
    for (GridEntry& e : entries) e.installed = false;
    const int slots = NumSlots();
    for (int s = 0; s < slots; ++s) {
        const char* id = Meta().GetSlotEnhancement(slot_group_key.c_str(), s);
        if (GridEntry* e = id ? EntryById(id) : nullptr) e->installed = true;
    }
}

void KvornSelectEnhancementsGrid::RefreshCells() {
    BuildEntries();
    // One pass over the components finds every cell (the first of each name, as a lookup by name
    // does): a lookup per cell walked the whole list each time, 20,000 name compares for 200 cells.
    std::vector<UIComp*> cells(kMaxCells, nullptr);
    char name[32];
    for (int i = 0; ui_set && i < ui_set->components.Count(); ++i) {
        UIComp* c = ui_set->components[i];
        const int n = NumberAfter(c->name.Get(), "Enhancement_");
        if (n < 0 || n >= kMaxCells || cells[n]) continue;
        // The number alone is not enough: "Enhancement_07" also reads as 7, but a lookup for cell
        // 7 uses the name "Enhancement_7". Only the exact name is taken.
        snprintf(name, sizeof name, "Enhancement_%d", n);
        if (strcmp(name, c->name.Get()) == 0) cells[n] = c;
    }
    for (int n = 0; n < kMaxCells; ++n) {
        UIComp* cell = cells[n];
        // The layout has to number its cells without gaps; the cells after the first missing one
        // are not touched.
        if (!cell) break;
        if (n < (int)entries.size()) {
            cell->color[3] = 1.0f;
            ScreenManager::SetCompVisible(cell, true);
            if (!entries[n].enhancement) ScreenManager::SetCompText(cell, "%s", "?");
        } else {
            ScreenManager::SetCompText(cell, "%s", "");
            cell->color[3] = 0.25f;
            ScreenManager::SetCompVisible(cell, false);
        }
    }
    MarkInstalled();
}

void KvornSelectEnhancementsGrid::RefreshSlots() {
    MarkInstalled();
    const int slots = NumSlots();
    // Slots not yet bought are shown as well, since that is where they are offered for sale.
    for (int s = 0; s < slots; ++s) ScreenManager::SetCompVisible(SlotComp(s), true);
}

// Slots are sold strictly in order, so the index of the first unbought one is also the number
// bought.
int KvornSelectEnhancementsGrid::GetPurchasedSlotCount() const {
    const int slots = NumSlots();
    for (int s = 0; s < slots; ++s)
        if (!Meta().IsSlotPurchased(slot_group_key.c_str(), s)) return s;
    return slots;
}

int KvornSelectEnhancementsGrid::InstalledCount() const {
    int n = 0;
    for (const GridEntry& e : entries) n += e.installed;
    return n;
}

// Looks only at bought slots and gives -1 when they are all taken.
int KvornSelectEnhancementsGrid::FindFreeSlot() const {
    const int bought = GetPurchasedSlotCount();
    for (int s = 0; s < bought; ++s)
        if (!Meta().GetSlotEnhancement(slot_group_key.c_str(), s)) return s;
    return -1;
}

int KvornSelectEnhancementsGrid::FindSlotOf(const std::string& id) const {
    const int bought = GetPurchasedSlotCount();
    for (int s = 0; s < bought; ++s) {
        const char* held = Meta().GetSlotEnhancement(slot_group_key.c_str(), s);
        if (held && id == held) return s;
    }
    return -1;
}

// The pointer leads into the entries vector and holds until the next BuildEntries.
GridEntry* KvornSelectEnhancementsGrid::EntryById(const std::string& id) {
    for (GridEntry& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}

// The pointer leads into the flying_icons vector, so it must not be used after an icon was added
// or erased. A null enhancement matches nothing.
FlyingIcon* KvornSelectEnhancementsGrid::FlyingIconOf(const Enhancement* enhancement) {
    for (FlyingIcon& icon : flying_icons)
        if (enhancement && icon.enhancement == enhancement) return &icon;
    return nullptr;
}

// ---- Entering and leaving ----

void KvornSelectEnhancementsGrid::OnEnter() {
    replace_text_alpha = 0.0f;
    replace_candidate = nullptr;
    close_when_filled = false;
    replace_mode = false;
    flying_icons.clear();
    // Has to come before RefreshCells, which compares each requirement with this count.
    medals = Meta().GetTotalMedals();
    RefreshCells();
    RefreshSlots();
    acknowledge_timer = -1.0f;
    target_is_slot = false;
    ShowEnhancementInfo(-1);
    acknowledge_timer = -3.0f;
    const float m = ProgramCalls::HasEngineFeature("MOBILE") ? 1.2f : 1.0f;
    for (int i = 0; ui_set && i < ui_set->GetNumberOfComps(); ++i) {
        UIComp* c = ui_set->GetCompByIndex(i);
        if (!c || c->kind != UICOMP_BUTTON) continue;
        c->scale_multiplier = c->template_comp && StartsWith(c->template_comp->name.Get(), "Default") ? m : 1.0f;
    }
    // Follows the button loop on purpose: a slot that is a button of another template was just set
    // back to 1 there. Slots missing from the layout are skipped.
    for (int s = 0; s < 10; ++s)
        if (UIComp* slot = SlotComp(s)) slot->scale_multiplier = m;
    KvornGame::PlayMetagameSound("sfx/open-enhancement-select");
}

void KvornSelectEnhancementsGrid::OnLeave() {
    AcknowledgeVisibleEnhancements();
    Meta().SaveLoadout();
    ReleasePictures();
}

// Leaves alone what is locked or still flagged as a new feature, and does nothing at all while
// "KvornNewFeature" is in the stack.
void KvornSelectEnhancementsGrid::AcknowledgeVisibleEnhancements() {
    if (ScreenManager::IsScreenInStack("KvornNewFeature")) return;
    for (GridEntry& e : entries) {
        if (e.acknowledged || Meta().IsFeatureNew(Text(e.id)) || medals < e.medal_requirement) continue;
        Meta().SetEnhancementAcknowledged(Text(e.id), true);
        e.acknowledged = true;
    }
}

// Pops first and then tells the metagame to refresh, so it picks up the changed loadout once this
// grid is gone.
void KvornSelectEnhancementsGrid::CloseAndRefresh() {
    close_when_filled = false;
    ScreenManager::PopScreen(this, true);
    ++refreshes;
    FrameworkScreens::SendScreenMessage("KvornMetagame", "Refresh", "");
}

void KvornSelectEnhancementsGrid::OnBackAction(int) {
    // The first back only cancels a pending replacement; the next one closes the grid.
    if (replace_mode) {
        replace_mode = false;
        return;
    }
    CloseAndRefresh();
}

bool KvornSelectEnhancementsGrid::OnInput(const vq_event_t* event) {
    if (event) KvornGame::OnLoadoutKey(event);
    return true;
}

// ---- Messages ----

bool KvornSelectEnhancementsGrid::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return false;
    const char* v = value ? value : "";
    if (strcmp(key, "LoadoutChanged") == 0) {
        // A grid outside the stack can skip this, because OnEnter rebuilds everything anyway.
        if (ScreenManager::IsScreenPtrInStack(this)) {
            medals = Meta().GetTotalMedals();
            RefreshCells();
            RefreshSlots();
        }
        return false;
    }
    if (strcmp(key, "categories") == 0) {
        // An empty filter lets every category through, which is what "*" asks for.
        category_filter = strcmp(v, "*") == 0 ? "" : v;
        return true;
    }
    if (strcmp(key, "group") == 0) {
        // Only the part before the comma names the group in the data, while the whole value is the
        // key for the slots: "A,1" reads the categories of A but keeps its slots under "A,1". A
        // group name of 512 characters or more is dropped. If no categories are found, the filter
        // ends up empty and shows everything.
        const char* comma = strchr(v, ',');
        const size_t length = comma ? (size_t)(comma - v) : strlen(v);
        group_name = length >= 512 ? std::string() : std::string(v, length);
        slot_group_key = v;
        DMArray* group =
            group_name.empty()
                ? nullptr
                : DataManager::GetArray(MetaText::DataPath("kvorn/enhancement-groups.xml").c_str(), group_name.c_str());
        const char* categories = group ? group->GetArrayValue("categories") : nullptr;
        category_filter = categories ? categories : "";
        return true;
    }
    if (strcmp(key, "ShowEnhancement") == 0) {
        for (GridEntry& e : entries) {
            if (e.id != v) continue;
            UIComp* cell = Cell(e.index);
            if (cell) {
                ScreenManager::SetUIFocus(cell);
                ScreenManager::SetGamepadCursorsOverComponent(cell);
                UIComp* field = GetComp("TF");
                if (field && field->kind == UICOMP_TOUCHFIELD) {
                    float point[2] = {0.0f, 0.0f};
                    cell->GetAbsolutePosition(&point[0], &point[1]);
                    static_cast<UICompTouchField*>(field)->AutoMoveTo(point, 0.5f);
                }
            }
            ShowEnhancementInfo(e.index);
            // Set after ShowEnhancementInfo, which may put the timer at 0. Focus given by a
            // message should not count as the player having looked, so acknowledgement is held off
            // for about 50 seconds unless the focus changes.
            acknowledge_timer = -50.0f;
            break;
        }
        return true;
    }
    if (strcmp(key, "ToggleSlot") == 0) {
        const int slot = NumberAfter(v, "");
        ClickSlot(*v ? slot : -1);
        // Must follow ClickSlot, which clears this flag when it empties a slot. The grid then
        // closes by itself once an installed icon has landed and all bought slots are filled.
        close_when_filled = true;
        return true;
    }
    if (strcmp(key, "Purchased") == 0) {
        OnEnhancementPurchased(v);
        return true;
    }
    if (strcmp(key, "PurchasedSlot") == 0) {
        // The answer of the confirmation for a slot this grid sold.
        const int slot = NumberAfter(v, "");
        // Accepts just the next slot in line: with slots 0 and 1 bought, only "2" passes. A
        // repeated answer, an unknown slot or a gap in the order is logged and changes nothing,
        // which keeps GetPurchasedSlotCount correct.
        const bool buyable = slot >= 0 && slot < NumSlots() && !Meta().IsSlotPurchased(slot_group_key.c_str(), slot) &&
                             (slot == 0 || Meta().IsSlotPurchased(slot_group_key.c_str(), slot - 1));
        if (!buyable) {
            VQ_Log(1, "%s: slot '%.32s' cannot be recorded as bought.", GetName(), v);
            return true;
        }
        Meta().PurchaseEnhancementSlot(slot_group_key.c_str(), slot);
        KvornGame::PlayMetagameSound("sfx/purchase_enhancement");
        RefreshSlots();
        return true;
    }
    return false;
}

// ---- Info panel ----

void KvornSelectEnhancementsGrid::ShowEnhancementInfo(int n) {
    // Only a real change of focus restarts the acknowledgement clock, so showing the same entry
    // again does not delay it.
    if (n != focused_index) {
        acknowledge_timer = 0.0f;
        focused_index = n;
    }
    UIComp* icon = GetComp("EnhancementIcon");
    if (!icon) return;
    UIComp* name = GetComp("EnhancementName");
    UIComp* desc = GetComp("EnhancementDesc");
    UIComp* locked = GetComp("EnhancementLocked");
    if (n < 0 || n >= (int)entries.size()) {
        ScreenManager::SetCompText(name, "%s", "");
        ScreenManager::SetCompText(desc, "%s", "");
    } else if (!entries[n].purchased && medals < entries[n].medal_requirement) {
        ScreenManager::SetCompText(name, "%s", "");
        ScreenManager::SetCompText(desc, "%s", "");
        if (NeverUnlocked(entries[n].medal_requirement))
            ScreenManager::SetCompText(locked, "%s", locked_text_.c_str());
        else
            ScreenManager::SetCompText(
                locked, "%s",
                Filled(earn_format_, KvornGame::FormatMedalCount(entries[n].medal_requirement - medals)).c_str());
        // Leaves early, because the last line of the method would wipe the text just set.
        return;
    } else {
        ScreenManager::SetCompText(name, "%s", entries[n].title.c_str());
        ScreenManager::SetCompText(desc, "%s", entries[n].description.c_str());
    }
    ScreenManager::SetCompText(locked, "%s", "");
}

void KvornSelectEnhancementsGrid::ShowSlotInfo(int s) {
    StartSwitch();
    ScreenManager::SetCompText(GetComp("EnhancementName"), "%s", "");
    ScreenManager::SetCompText(GetComp("EnhancementDesc"), "%s", "");
    UIComp* locked = GetComp("EnhancementLocked");
    // A slot can be bought only after the one before it, so a later slot reads as locked and the
    // next in line shows its price.
    if (s > 0 && !Meta().IsSlotPurchased(slot_group_key.c_str(), s - 1))
        ScreenManager::SetCompText(locked, "%s", locked_text_.c_str());
    else
        ScreenManager::SetCompText(
            locked, "%s",
            Filled(slot_format_, KvornGame::FormatCredits(Meta().GetSlotPurchaseCost(slot_group_key.c_str(), s)))
                .c_str());
}

// ---- Focus and clicks ----

void KvornSelectEnhancementsGrid::OnCompCursorEnter(UICursor*, UIComp* component) {
    const char* name = component ? component->name.Get() : nullptr;
    if (!name) return;
    const int n = NumberAfter(name, "Enhancement_");
    if (n >= 0) {
        // Starts a switch only when the target really changes and none is running. During a
        // running switch just the target is replaced, so sweeping quickly over cells 3, 4 and 5
        // plays one animation and then shows cell 5.
        if (target_is_slot || (n != target && !switching)) StartSwitch();
        target = n;
        target_is_slot = false;
        return;
    }
    const int s = NumberAfter(name, "SelectedEnhancement_");
    if (s < 0 || s >= NumSlots()) return;
    if (Meta().IsSlotPurchased(slot_group_key.c_str(), s)) {
        const char* held = Meta().GetSlotEnhancement(slot_group_key.c_str(), s);
        // A bought but empty slot keeps -1, which clears the info panel. If the slot holds
        // something outside this grid, the current target stays.
        int t = -1;
        if (held) {
            GridEntry* e = EntryById(held);
            if (!e) return;
            t = e->index;
        }
        if (target_is_slot || (t != target && !switching)) StartSwitch();
        target = t;
        target_is_slot = false;
        return;
    }
    if (target_is_slot && (s == target || switching)) {
        target = s;
        return;
    }
    target_is_slot = true;
    StartSwitch();
    target = s;
}

bool KvornSelectEnhancementsGrid::OnClick(UIComp* component, int) {
    // The tutorial sees each click first and can keep it from going any further.
    if (!component || !TutorialManager::Get().OnComponentClicked(component)) return true;
    const char* name = component->name.Get();
    if (strcmp(name, "Close") == 0 || strcmp(name, "metagame_panel") == 0 ||
        strcmp(name, "InstalledEnhancementsGroup") == 0 || strcmp(name, "fader") == 0) {
        if (VQ_IsDeveloperModeEnabled() && (VQI_PeekKeyState(18) & VQ_KEY_STATE_DOWN)) {
            FrameworkScreens::PushScreenByName("KvornEnhancementList", 0);
            return true;
        }
        // A click on the background is first taken as cancelling the replacement and closes
        // nothing.
        if (replace_mode) {
            replace_mode = false;
            return true;
        }
        CloseAndRefresh();
        GameScreens::Services()->AddSpeechWithProbability("InstallCyberware", 0.5f);
        return true;
    }
    const int s = NumberAfter(name, "SelectedEnhancement_");
    // A slot name without a usable number also ends here with -1, which ClickSlot ignores, instead
    // of being tried as a cell.
    if (s >= 0 || StartsWith(name, "SelectedEnhancement_")) {
        ClickSlot(s);
        // Second half of a replacement: ClickSlot has emptied the chosen slot, and clicking the
        // remembered cell again installs its enhancement. Mode and candidate are cleared
        // beforehand, because ClickCell may start a new replacement and set both again.
        if (replace_mode) {
            replace_mode = false;
            UIComp* candidate = replace_candidate;
            replace_candidate = nullptr;
            if (candidate) ClickCell(candidate, NumberAfter(candidate->name.Get(), "Enhancement_"));
            return true;
        }
        return false;
    }
    // Any other click, on a cell too, only cancels the replacement.
    if (replace_mode) {
        replace_mode = false;
        return true;
    }
    const int n = NumberAfter(name, "Enhancement_");
    if (n < 0) return StartsWith(name, "Enhancement_");
    ClickCell(component, n);
    return true;
}

void KvornSelectEnhancementsGrid::ClickCell(UIComp* cell, int n) {
    if (n < 0 || n >= (int)entries.size()) return;
    GridEntry& e = entries[n];
    if (TapSelection()) {
        Meta().SetEnhancementAcknowledged(Text(e.id), true);
        Meta().SetFeatureNew(Text(e.id), false);
    }
    // Remembered before target is overwritten, as the touch test further down needs to know
    // whether this cell was already selected.
    const int old_target = target;
    if (target_is_slot || (n != target && !switching)) StartSwitch();
    target = n;
    target_is_slot = false;
    AcknowledgeEntry(e);
    // Entries not bought go to the confirmation on the first tap already, in touch mode as well.
    if (!e.purchased) {
        OpenPurchaseConfirmation(e);
        return;
    }
    // On touch devices the first tap only selects and shows the info; a second tap on the same
    // cell toggles it. A shown selector lifts this, since focus then exists without tapping.
    if (TapSelection() && n != old_target && !ScreenManager::Data().selector_shown) return;
    const bool installing = !e.installed;
    // With 2 slots bought and 2 entries installed, the player must first choose what to give up.
    if (installing && InstalledCount() >= GetPurchasedSlotCount()) {
        BeginReplace(cell);
        return;
    }
    if (installing) {
        int s = FindFreeSlot();
        if (s < 0) return;
        FlyingIcon* flying = FlyingIconOf(e.enhancement);
        if (flying) s = flying->slot;
        e.installed = true;
        Meta().SetSlotEnhancement(slot_group_key.c_str(), s, Text(e.id));
        RefreshSlots();
        // Only the direction changes and the time runs on: an icon that had come down to 0.4 on
        // its way out climbs back towards 1 from there, and no second icon appears.
        if (flying && flying->slot == s) {
            flying->installing = true;
            return;
        }
        FlyingIcon icon;
        icon.bitmap = e.icon;
        icon.cell = cell;
        icon.slot_comp = SlotComp(s);
        icon.slot = s;
        icon.installing = true;
        // Installing runs from 0, at the cell, to 1, at rest in the slot.
        icon.time = 0.0f;
        icon.enhancement = e.enhancement;
        flying_icons.push_back(icon);
        return;
    }
    e.installed = false;
    // The icon is still in the air, so its recorded slot is emptied and the same icon turns back.
    if (FlyingIcon* flying = FlyingIconOf(e.enhancement)) {
        flying->installing = false;
        Meta().SetSlotEnhancement(slot_group_key.c_str(), flying->slot, nullptr);
        RefreshSlots();
        return;
    }
    const int s = FindSlotOf(e.id);
    if (s >= 0) {
        Meta().SetSlotEnhancement(slot_group_key.c_str(), s, nullptr);
        RefreshSlots();
    }
    FlyingIcon icon;
    icon.bitmap = e.icon;
    icon.cell = cell;
    icon.slot_comp = SlotComp(s);
    icon.slot = s;
    icon.installing = false;
    // A removal plays the same path backwards from 1; this starting value also triggers the
    // removal sound in UpdateFlyingIcons.
    icon.time = 1.0f;
    icon.enhancement = e.enhancement;
    flying_icons.push_back(icon);
}

// On a bought slot this takes out what it holds, on the next slot for sale it opens the
// confirmation, and on any later slot it does nothing.
void KvornSelectEnhancementsGrid::ClickSlot(int s) {
    if (s < 0 || s >= NumSlots()) return;
    const char* group = slot_group_key.c_str();
    if (Meta().IsSlotPurchased(group, s)) {
        const char* held = Meta().GetSlotEnhancement(group, s);
        // Copied before the slot is cleared, so the id no longer depends on what the meta state
        // holds.
        const std::string id = held ? held : "";
        Meta().SetSlotEnhancement(group, s, nullptr);
        RefreshSlots();
        close_when_filled = false;
        if (id.empty()) return;
        GridEntry* e = EntryById(id);
        if (FlyingIcon* flying = e ? FlyingIconOf(e->enhancement) : nullptr) {
            flying->installing = false;
            return;
        }
        // Looks for the same id in a further slot and empties that too, so taking out an
        // enhancement leaves no second copy installed.
        const int other = FindSlotOf(id);
        if (other >= 0) {
            Meta().SetSlotEnhancement(group, other, nullptr);
            RefreshSlots();
        }
        if (!e) return;
        FlyingIcon icon;
        icon.bitmap = e->icon;
        icon.cell = Cell(e->index);
        icon.slot_comp = SlotComp(s);
        icon.slot = other;
        icon.installing = false;
        icon.time = 1.0f;
        icon.enhancement = e->enhancement;
        flying_icons.push_back(icon);
        return;
    }
    if (s > 0 && !Meta().IsSlotPurchased(group, s - 1)) return;
    // Slots are sold through the confirmation like everything else; its answer records the slot.
    const int32_t cost = Meta().GetSlotPurchaseCost(group, s);
    // Checked before the confirmation opens, so a slot the player cannot pay for gives only the
    // sound.
    if (!VirtualCurrency::CanSpendVirtualCurrency("CREDITS", cost)) {
        KvornGame::PlayMetagameSound("sfx/not_enough_credits");
        return;
    }
    KvornPurchaseConfirmation::OfferSlot(GetName(), s, cost);
}

void KvornSelectEnhancementsGrid::BeginReplace(UIComp* cell) {
    // With a single slot there is nothing to choose: it is emptied and the new enhancement goes
    // straight in. The second ClickCell does not come back here, since the slot is free by then. A
    // null cell gives -1, which ClickCell turns away.
    if (GetPurchasedSlotCount() == 1) {
        ClickSlot(0);
        ClickCell(cell, NumberAfter(cell ? cell->name.Get() : nullptr, "Enhancement_"));
        return;
    }
    if (UIComp* first = SlotComp(0)) ScreenManager::SetGamepadCursorsOverComponent(first);
    replace_mode = true;
    // Kept as a component, because the later click goes back through ClickCell and the drawing
    // keeps this one cell bright.
    replace_candidate = cell;
}

void KvornSelectEnhancementsGrid::AcknowledgeEntry(GridEntry& entry) {
    if (entry.acknowledged || medals < entry.medal_requirement) return;
    Meta().SetEnhancementAcknowledged(Text(entry.id), true);
    entry.acknowledged = true;
}

void KvornSelectEnhancementsGrid::OpenPurchaseConfirmation(const GridEntry& e) {
    // Stops a medal-locked entry from being offered; the click has then only moved the target.
    if (medals < e.medal_requirement) return;
    const char* kScreen = "KvornPurchaseConfirmation";
    FrameworkScreens::SendScreenMessage(kScreen, "Seller", GetName());
    FrameworkScreens::SendScreenMessage(kScreen, "FeatureType", "EnhancementId");
    FrameworkScreens::SendScreenMessage(kScreen, "ItemId", e.id.c_str());
    FrameworkScreens::SendScreenMessage(kScreen, "ItemText", e.title.c_str());
    FrameworkScreens::SendScreenMessage(kScreen, "ItemDesc", e.description.c_str());
    FrameworkScreens::SendScreenMessage(kScreen, "ItemCost", std::to_string(e.cost).c_str());
    if (e.icon && e.icon->name) {
        char icon[600];
        snprintf(icon, sizeof icon, "|img scale=0.8 src='%s'|", e.icon->name);
        FrameworkScreens::SendScreenMessage(kScreen, "ItemIconString", icon);
    } else {
        FrameworkScreens::SendScreenMessage(kScreen, "ItemIconString", "");
    }
    FrameworkScreens::PushScreenByName(kScreen, 0);
}

// Updates the one entry in place instead of rebuilding the list, so the flags and label set here
// must match what BuildEntries would give a bought entry.
void KvornSelectEnhancementsGrid::OnEnhancementPurchased(const char* id) {
    const std::string key = id ? id : "";
    GridEntry* e = EntryById(key);
    if (!e) {
        VQ_Log(1, "%s: the purchased enhancement '%.64s' is not in this grid.", GetName(), key.c_str());
        return;
    }
    Analytics::ReportEvent(("ENHANCEMENT:purchased:" + key).c_str(), 0);
    Meta().SetEnhancementPurchased(key.c_str(), true);
    e->purchased = true;
    e->medal_requirement = 0;
    e->label.clear();
    UIComp* cell = Cell(e->index);
    UIComp* emitter = GetComp("emitter");
    if (cell && emitter && emitter->kind == UICOMP_EMITTER) {
        float x = 0.0f, y = 0.0f;
        cell->GetAbsolutePosition(&x, &y);
        UICompEmitter::SpawnNamedFX(emitter, "fxs/purchased-enhancement.lua", x, y);
    }
    KvornGame::PlayMetagameSound("sfx/purchase_enhancement");
    // A new purchase is meant to be used at once: with a free slot it goes through ClickCell like
    // a click on its cell, and with full slots the replacement begins.
    if (InstalledCount() >= GetPurchasedSlotCount()) {
        BeginReplace(Cell(e->index));
        return;
    }
    ClickCell(cell, e->index);
}

// ---- Per frame ----

void KvornSelectEnhancementsGrid::OnUpdate(float dt) {
    // Written as a negated comparison so that NaN is caught along with negative values. Such a
    // step, or one above 10 seconds, counts as no time, which keeps the timers from jumping.
    if (!(dt >= 0.0f) || dt > 10.0f) dt = 0.0f;
    UpdateLayout();
    // Turning away takes 1/7 of a second and turning in 1/5.
    switch_progress += dt * (switching ? 7.0f : 5.0f);
    // The halfway point: the marker is invisible now, so the new contents are filled in unseen and
    // the progress starts again from 0 for the way in.
    if (switching && switch_progress >= 1.0f) {
        if (target_is_slot) {
            ShowEnhancementInfo(-1);
            ShowSlotInfo(target);
        } else {
            ShowEnhancementInfo(target);
        }
        switching = false;
        target_is_slot = false;
        switch_progress = 0.0f;
    }
    switch_progress = Clamp(switch_progress, 0.0f, 1.0f);

    const ScreenManagerData& ui = ScreenManager::Data();
    if (UIComp* panel = GetComp("panel")) {
        const float aspect = ui.ui_height > 0 ? (float)ui.ui_width / (float)ui.ui_height : 1.0f;
        // Moves the panel only on screens wider than 16:9: at 21:9 the aspect is 2.3333, and
        // (2.3333 - 1.7778) * 0.1 gives about 0.056.
        panel->position_offset[0] = Clamp(aspect - 1.7777778f, 0.0f, 2.0f) * 0.1f;
    }
    // Everything below waits while another screen is on top, so icons do not land and entries are
    // not acknowledged behind the confirmation. The switch and the layout above run on.
    if (ScreenManager::PeekScreen(0) != this) return;

    // The screen's fade (its transition in, then 1): the animation clock wraps every second, and
    // Close and the side panel blinked from clear to whole with it.
    const float f = Clamp(trans, 0.0f, 1.0f), c = cosf((1.0f - f) * kPi * 0.5f);
    const bool cyberware = group_name == "CYBERWARE";
    if (UIComp* marker = GetComp("marker_info")) {
        const float p = switch_progress;
        marker->position_offset[2] = 0.0f;
        // Turning away, the marker stays whole until progress 2/3 and is clear at 1; coming in, it
        // is clear at 0 and whole from 1/3. The angle jumps from -1.3707963 to 1.7707963, a
        // difference of pi, exactly while the marker is clear, and then eases to 0.
        if (switching) {
            marker->color[3] = Clamp(3.0f - 3.0f * p, 0.0f, 1.0f);
            marker->angle_offset[0] = -1.3707963f * p;
        } else {
            marker->color[3] = Clamp(3.0f * p, 0.0f, 1.0f);
            marker->angle_offset[0] = 1.7707963f * (1.0f - cosf((p - 1.0f) * kPi * 0.5f));
        }
    }
    if (UIComp* panel = GetComp("metagame_panel")) {
        panel->color[3] = f;
        // As f goes from 0 to 1, c does too, so the panel slides from -0.15 and 0.05 to its own
        // place; the "CYBERWARE" group only fades.
        panel->position_offset[0] = cyberware ? 0.0f : 0.15f * c - 0.15f;
        panel->position_offset[1] = cyberware ? 0.0f : 0.05f - 0.05f * c;
    }
    if (UIComp* close = GetComp("Close")) close->color[3] = f;

    acknowledge_timer += dt;
    // An entry counts as seen after 0.35 seconds of focus, so sweeping across the cells does not
    // clear their badges.
    if (acknowledge_timer > 0.35f && focused_index >= 0 && focused_index < (int)entries.size()) {
        GridEntry& e = entries[focused_index];
        if (!e.acknowledged && medals >= e.medal_requirement) {
            e.acknowledged = true;
            Meta().SetEnhancementAcknowledged(Text(e.id), true);
            Meta().SetFeatureNew(Text(e.id), false);
        }
        // Parks the timer so the check does not repeat each frame; the next change of focus sets
        // it back to 0.
        acknowledge_timer = -1000.0f;
    }
    // Fades in over half a second and out over a third. The cells use the same value to dim, so
    // text and grid change together.
    if (replace_mode)
        replace_text_alpha = fminf(1.0f, replace_text_alpha + 2.0f * dt);
    else
        replace_text_alpha = fmaxf(0.0f, replace_text_alpha - 3.0f * dt);
    if (UIComp* text = GetComp("ReplaceEnhancementText")) text->color[3] = replace_text_alpha;
    TutorialManager::Get().Update(this, dt);
    UpdateFlyingIcons(dt);
    // Written on every update, so a purchase shows without any message.
    ScreenManager::SetCompText(
        GetComp("NumCredits"), "%s",
        KvornGame::FormatCredits(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS")).c_str());
    ScreenManager::SetCompText(GetComp("NumMedals"), "%s",
                               KvornGame::FormatMedalCount(Meta().GetTotalMedals()).c_str());
}

// One clock serves both directions: it rises to 1 when installing and falls to 0 when removing. An
// erased icon is followed by continue without counting up, because the next icon has moved into
// its index.
void KvornSelectEnhancementsGrid::UpdateFlyingIcons(float dt) {
    for (size_t i = 0; i < flying_icons.size();) {
        FlyingIcon& icon = flying_icons[i];
        if (icon.installing) {
            const float before = icon.time;
            icon.time += dt;
            // Comparing the time before and after the step makes the landing count once. At 0.6
            // the icon reaches the slot, since the drawing scales time by 1.6666666; the rest is
            // its settling.
            if (before <= 0.6f && icon.time > 0.6f) {
                ++landings;
                KvornGame::PlayMetagameSound("sfx/weapon_loot_level_upgrade");
            }
            if (icon.time >= 1.0f) {
                flying_icons.erase(flying_icons.begin() + (long)i);
                if (close_when_filled && InstalledCount() == GetPurchasedSlotCount()) {
                    CloseAndRefresh();
                    // Closing ends the update here, so the loop does not go on over the icons of a
                    // screen that was just popped.
                    return;
                }
                continue;
            }
        } else {
            if (icon.time >= 1.0f && remove_sound)
                AudioManager::PlaySoundDelayed(remove_sound, false, 0.1f, 1.0f, 0.0f, 1.0f);
            icon.time -= dt;
            if (icon.time <= 0.0f) {
                flying_icons.erase(flying_icons.begin() + (long)i);
                continue;
            }
        }
        ++i;
    }
}

// ---- Drawing ----

void KvornSelectEnhancementsGrid::OnDraw(float) {
    // The order is the layering: components first, then the tutorial, and the flying icons last so
    // that they pass over both.
    DrawComps();
    TutorialManager::Get().Draw(this);
    DrawFlyingIcons();
}

void KvornSelectEnhancementsGrid::OnDrawComp(UIComp* component) {
    if (!component) return;
    const char* name = component->name.Get();
    // The underscore matters: it keeps "EnhancementIcon" out of this branch, and
    // "SelectedEnhancement_" does not begin with this prefix.
    if (StartsWith(name, "Enhancement_")) {
        DrawEnhancementCell(component, NumberAfter(name, "Enhancement_"));
    } else if (strcmp(name, "EnhancementIcon") == 0) {
        if (focused_index < 0 || focused_index >= (int)entries.size()) return;
        GridEntry& e = entries[focused_index];
        // Hides the picture of a locked entry, just as the info panel holds back its name and
        // description.
        if (!(e.purchased || medals >= e.medal_requirement)) return;
        Prologue(component);
        DrawIconOf(e.enhancement, e.icon, component->unscaled_width * 0.5f, component->unscaled_height * 0.5f, 0.0f,
                   1.0f);
        Epilogue();
    } else if (StartsWith(name, "Line_")) {
        DrawConnectorLine(component);
    } else if (strcmp(name, "PreviewAbility") == 0) {
        Prologue(component);
        const AbilityDefinition ability = AbilityDefinition::Load(Meta().GetEquippedAbility().c_str());
        if (!ability.icon.empty())
            DrawCentred(Picture(ability.icon.c_str()), component->unscaled_width * 0.5f,
                        component->unscaled_height * 0.5f, 0.0f, 1.0f);
        Epilogue();
    } else if (StartsWith(name, "SelectedEnhancement_")) {
        DrawSlotCell(component, NumberAfter(name, "SelectedEnhancement_"));
    }
}

void KvornSelectEnhancementsGrid::DrawEnhancementCell(UIComp* component, int n) {
    if (n < 0 || n >= (int)entries.size()) return;
    const GridEntry& e = entries[n];
    const float w = component->unscaled_width, h = component->unscaled_height;
    const float T = (float)ScreenManager::Data().ui_clock_ms * 0.001f;
    Prologue(component);
    // A pending replacement dims the cells: with full alpha and the text fully in, 0.1 remains.
    // The candidate stays at 1, so the player sees what is about to be installed.
    float a = component->GetAbsoluteAlpha() - 0.9f * replace_text_alpha;
    if (replace_mode && component == replace_candidate) a = 1.0f;
    component->color[0] = component->color[1] = component->color[2] = 1.0f;
    component->color[3] = a;
    SetAlpha(a);
    vq_font_t* font = Metagame::UIFont();
    if (!e.acknowledged) {
        const int32_t align = VQ_ALIGN_CENTER;
        VQ_Graphics_SetTextAlign(&align);
        // Driven by the interface clock: the badge swells by a tenth once a second and rocks twice
        // a second, and its "!" takes the same scale and turn.
        const float s = 1.0f + 0.1f * cosf(kTwoPi * T), r = 0.1f * cosf(2.0f * kTwoPi * T);
        const float sx = 1.05f * s, sy = 0.9f * s;
        VQ_Graphics_SetTextTransform(&sx, &sy, &r);
        DrawCentred(Picture("ui/gfx/new-notifications.png"), w - 8.0f, 8.0f, r, s);
        float x = w - 8.0f, y = 7.0f;
        if (font) VQ_Graphics_DrawText(font, &x, &y, "%s", "!");
    }
    const float installed_tint[3] = {1.0f, 0.6f, 0.1f}, plain_tint[3] = {0.9f, 0.9f, 0.9f};
    const float* tint = e.installed ? installed_tint : plain_tint;
    SetColour(tint[0], tint[1], tint[2]);
    if (e.medal_requirement > medals) {
        DrawCentred(Picture("ui/gfx/lock.png"), w * 0.5f, h * 0.5f, 0.0f, 1.0f);
    } else {
        // An entry that could be bought is drawn at three quarters of the alpha of one already
        // owned.
        SetAlpha(e.purchased ? a : 0.75f * a);
        DrawIconOf(e.enhancement, e.icon, w * 0.5f, h * 0.5f, 0.0f, 0.45f, tint);
        SetColour(1.0f, 1.0f, 1.0f);
        SetAlpha(a);
    }
    if (e.installed) {
        // The frame pulses around the centre of the cell: with w = 100 and k = 1.04 it is 104 wide
        // and starts at -2.
        const float k = 1.03f + 0.01f * cosf(kTwoPi * T);
        VQ_Graphics_SetBlend(2);
        if (vq_bitmap_t* frame = Picture("ui/gfx/ninepatch-selected.png"))
            DrawNinePatchBitmap(frame, (k * w - w) * -0.5f, (k * h - h) * -0.5f, k * w, k * h, 14.0f, 14.0f, 14.0f,
                                14.0f);
        // Blend 2 is meant for the frame alone; the label after it needs 1 again.
        VQ_Graphics_SetBlend(1);
    }
    const float m = KvornGame::Get().mobile_scale, ts = 0.8f * m, zero = 0.0f;
    VQ_Graphics_SetTextTransform(&ts, &ts, &zero);
    const int32_t centred = VQ_ALIGN_HCENTER;
    VQ_Graphics_SetTextAlign(&centred);
    SetColour(1.0f, 1.0f, 1.0f);
    float x = w * 0.5f, y = 0.95f * h;
    if (!e.label.empty()) {
        if (font) VQ_Graphics_DrawText(font, &x, &y, "%s", e.label.c_str());
    } else if (TapSelection() && !ScreenManager::Data().selector_shown && n == target) {
        // During the turn away P is 0, so the hint vanishes at once, and then it widens and fades
        // in with the switch progress.
        const float k = 0.85f + 0.05f * cosf(kTwoPi * T), P = switching ? 0.0f : switch_progress;
        SetAlpha(P * (1.0f - replace_text_alpha));
        const float kp = k * P;
        VQ_Graphics_SetTextTransform(&kp, &k, &zero);
        if (font) VQ_Graphics_DrawText(font, &x, &y, "%s", "TOGGLE");
    }
    Epilogue();
}

void KvornSelectEnhancementsGrid::DrawSlotCell(UIComp* component, int s) {
    if (s < 0) return;
    const char* group = slot_group_key.c_str();
    float a = component->GetAbsoluteAlpha(), scale = 1.0f;
    vq_bitmap_t* bitmap = nullptr;
    Enhancement* enhancement = nullptr;
    std::string label;
    const bool bought = Meta().IsSlotPurchased(group, s);
    if (bought) {
        const char* held = Meta().GetSlotEnhancement(group, s);
        enhancement = held ? EnhancementManager::FindEnhancement(held) : nullptr;
        // A bought slot that is empty, or whose enhancement is unknown, draws nothing; the return
        // comes before Prologue, so nothing is left open.
        if (!enhancement) return;
        bitmap = enhancement->GetIcon();
        scale = 0.5f;
        label = MetaText::Translated(enhancement->GetTitle());
        // Dimmed once, however many icons head for the slot (one flying out, one in).
        for (const FlyingIcon& icon : flying_icons)
            if (icon.slot == s) {
                a *= 0.2f;
                break;
            }
    } else if (s == 0 || Meta().IsSlotPurchased(group, s - 1)) {
        bitmap = Picture("ui/gfx/plus.png");
        label = KvornGame::FormatCredits(Meta().GetSlotPurchaseCost(group, s));
    } else {
        bitmap = Picture("ui/gfx/lock.png");
    }
    component->color[0] = component->color[1] = component->color[2] = component->color[3] = 1.0f;
    Prologue(component);
    SetAlpha(a);
    float rotation = 0.0f;
    if (bought) {
        const int64_t t = ScreenManager::Data().ui_clock_ms;
        // The slots wobble only as far as the replacement text has faded in, at most 0.15, to show
        // that one of them is to be chosen.
        rotation = 0.15f * replace_text_alpha * cosf(kTwoPi * (float)(t % 1000) / 1000.0f) *
                   cosf((float)(t % 1300) / 1000.0f * 10.0f * kPi + 2.0f);
    }
    const float w = component->unscaled_width, h = component->unscaled_height;
    DrawIconOf(enhancement, bitmap, w * 0.5f, h * 0.5f, rotation, scale);
    if (!label.empty()) {
        // Grows with the mobile scale but is capped at full size: a scale of 1.2 would give 1.08
        // and is cut to 1.
        const float ts = fminf(0.9f * KvornGame::Get().mobile_scale, 1.0f), zero = 0.0f;
        VQ_Graphics_SetTextTransform(&ts, &ts, &zero);
        const int32_t centred = VQ_ALIGN_HCENTER;
        VQ_Graphics_SetTextAlign(&centred);
        float x = 0.5f * w + 3.0f, y = h;
        if (vq_font_t* font = Metagame::UIFont()) VQ_Graphics_DrawText(font, &x, &y, "%s", label.c_str());
    }
    Epilogue();
}

void KvornSelectEnhancementsGrid::DrawConnectorLine(UIComp* component) {
    // "Line_1" runs to the component "Line_1_end". The end piece has the same prefix and gets here
    // too, but finds no "Line_1_end_end" and draws nothing. Both points are absolute, so Prologue
    // is not used.
    UIComp* end = GetComp((std::string(component->name.Get()) + "_end").c_str());
    if (!end) return;
    float from[2] = {0.0f, 0.0f}, to[2] = {0.0f, 0.0f};
    component->GetAbsolutePosition(&from[0], &from[1]);
    end->GetAbsolutePosition(&to[0], &to[1]);
    VQ_Graphics_SetBlend(1);
    SetColour(1.0f, 1.0f, 1.0f);
    SetAlpha(component->GetAbsoluteAlpha());
    DrawTripatchLine(Picture("ui/gfx/tripatch-line-thin.png"), from, to, component->GetScaleFactor(), true, 0.25f,
                     0.25f);
    SetAlpha(1.0f);
}

void KvornSelectEnhancementsGrid::DrawFlyingIcons() {
    const float one = 1.0f, zero = 0.0f;
    // Component drawing leaves its own text, alpha, colour and blend settings behind, so all of
    // them are set again before the icons are drawn.
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    const int32_t left = VQ_ALIGN_LEFT;
    VQ_Graphics_SetTextAlign(&left);
    SetAlpha(1.0f);
    SetColour(1.0f, 1.0f, 1.0f);
    VQ_Graphics_SetBlend(1);
    const float U = KvornGame::Get().mobile_scale, depth_scale = ScreenManager::GetDepthScale();
    for (const FlyingIcon& icon : flying_icons) {
        // A cell or slot missing from the layout means there is no path to draw; the icon's clock
        // still runs and ends it.
        if (!icon.cell || !icon.slot_comp) continue;
        // The flight covers the first 0.6 of the time, and q smooths its start and end: time 0.3
        // gives p = 0.5 and q = 0.5, and from 0.6 on both are 1.
        const float p = Clamp(icon.time * 1.6666666f, 0.0f, 1.0f), q = p * p * (3.0f - 2.0f * p);
        float cx = 0.0f, cy = 0.0f, sx = 0.0f, sy = 0.0f;
        icon.cell->GetAbsolutePosition(&cx, &cy);
        icon.slot_comp->GetAbsolutePosition(&sx, &sy);
        const float x = cx * (1.0f - q) + sx * q;
        // The sine is 0 at both ends and 1 halfway, so the path is an arc that still meets the
        // cell and the slot exactly.
        const float y = cy * (1.0f - q) + sy * q - 200.0f * U * sinf(q * kPi);
        const float c = icon.cell->GetScaleFactor(), g = icon.slot_comp->GetScaleFactor();
        // Blends from 0.45 to 0.5, the sizes DrawEnhancementCell and DrawSlotCell use, so the icon
        // does not jump in size when it takes over or hands back.
        const float scale = (0.45f * c + (0.5f * g - 0.45f * c) * q) * icon.scale;
        float rotation = -0.7f * q, z = 1.0f - (0.2f + 0.2f * sinf(q * kPi)) * q;
        if (icon.time > 0.6f) {
            // Settling runs from time 0.8 to 1. Until then the icon rests at the -0.7 turn with
            // which the flight ended; then it straightens to 0, and the depth factor goes from 0.8
            // back to 1 in the last quarter of s.
            const float v = Clamp(5.0000005f * icon.time - 4.0000005f, 0.0f, 1.0f), s = v * v * (3.0f - 2.0f * v);
            rotation = 0.7f * s - 0.7f;
            z += 0.2f * Clamp(4.0f * s - 3.0f, 0.0f, 1.0f);
        }
        const float depth = z * 0.3f * depth_scale;
        VQ_Graphics_SetDepth(&depth);
        DrawIconOf(icon.enhancement, icon.bitmap, x, y, rotation, scale);
    }
    SetColour(1.0f, 1.0f, 1.0f);
    // Every icon set its own depth, which must not carry over to whatever is drawn next.
    ScreenManager::ResetDrawDepth();
}

// ---- Variants ----

KvornSelectEnhancementsGridCyberware::KvornSelectEnhancementsGridCyberware()
    : KvornSelectEnhancementsGrid("KvornSelectEnhancementsGridCyberware",
                                  "ui/KvornSelectEnhancementsGridCyberware.lua") {}

// Called from OnUpdate on every step, so it follows a change of window size. At 16:9 the offset is
// (1.7778 - 1.53125) * 0.045, about 0.011; below an aspect of 1.53125 it stays 0.
void KvornSelectEnhancementsGridCyberware::UpdateLayout() {
    const ScreenManagerData& ui = ScreenManager::Data();
    const float aspect = ui.ui_height > 0 ? (float)ui.ui_width / (float)ui.ui_height : 1.0f;
    if (UIComp* group = GetComp("InstalledEnhancementsGroup"))
        group->position_offset[0] = Clamp(aspect - 1.53125f, 0.0f, 2.0f) * 0.045f;
}

void KvornSelectEnhancementsGridCyberware::StartTutorial() {
    if (!TutorialManager::Get().IsTutorialSeen("ToggleCyberware"))
        TutorialManager::Get().SetTutorial("ToggleCyberware", this);
}

void KvornSelectEnhancementsGridCyberware::OnEnter() {
    // The base class goes first, so that cells and slots are filled before the tutorial starts on
    // this screen.
    KvornSelectEnhancementsGrid::OnEnter();
    StartTutorial();
}

KvornSelectEnhancementsGridWeaponMods::KvornSelectEnhancementsGridWeaponMods()
    : KvornSelectEnhancementsGrid("KvornSelectEnhancementsGridWeaponMods",
                                  "ui/KvornSelectEnhancementsGridWeaponMods.lua") {}

void KvornSelectEnhancementsGridWeaponMods::OnEnter() {
    KvornSelectEnhancementsGrid::OnEnter();
    // The sidearm's model takes the rarity colour of the equipped weapon.
    UIComp* sidearm = GetComp("Sidearm");
    WeaponType* weapon = Meta().GetEquippedWeapon();
    // The kind is checked before the cast, as only a model component has the model field. The
    // colour is taken on entering only.
    if (sidearm && weapon && sidearm->kind == UICOMP_MODEL && static_cast<UICompModel*>(sidearm)->model)
        weapon->GetRarityColor(sidearm->color);
}

KvornSelectEnhancementsGridAbilityMods::KvornSelectEnhancementsGridAbilityMods()
    : KvornSelectEnhancementsGrid("KvornSelectEnhancementsGridAbilityMods",
                                  "ui/KvornSelectEnhancementsGridAbilityMods.lua") {}
