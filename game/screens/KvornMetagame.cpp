/*
 * Builds the hub's tab objects from the panels of the loaded UI set and keeps one of them selected
 * by name. SelectTab is the common path for buttons, swipes, keys and messages: it deselects all
 * tabs, fades in the named one, places the gamepad cursors and saves the profiles. OnUpdate then
 * slides the panels, comparing the positions of previous_tab and current_tab in the tab list. The
 * tabs are owned here, but the progression state also holds pointers to three of them, so building
 * and destroying the tabs must keep those pointers in step.
 */
#include "screens/KvornMetagame.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "framework/ProfileManager.h"
#include "framework/ProgramCalls.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/ProgressionModule.h"
#include "render/ShaderEffect.h"
#include "screens/GameScreenServices.h"
#include "screens/MetagameServices.h"
#include "screens/MetagameTab.h"
#include "screens/MetagameTabCyberware.h"
#include "screens/MetagameTabWeapons.h"
#include "screens/TutorialManager.h"
#include "script/VirtualCurrency.h"
#include "stage/MusicPlaylist.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompImage.h"

namespace {

const float kTwoPi = 6.2831855f;

// A null text counts as not matching; the prefix must not be null.
bool StartsWith(const char* text, const char* prefix) { return text && strncmp(text, prefix, strlen(prefix)) == 0; }

float Clamp(float x, float low, float high) { return x < low ? low : (x > high ? high : x); }

KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }

// The map image draws through the UI map effect of the world renderer's effects.
class MapShaderEffect : public UIImageShaderEffect {
public:
    void SetImageDrawConstants(float c1, float c2) override {
        if (ShaderEffectUI* effect = Effect()) ShaderEffectUI::SetImageDrawConstants(effect, &c1, &c2);
    }
    void Bind() override {
        if (ShaderEffectUI* effect = Effect()) effect->Bind();
    }

private:
    // Looked up on each call instead of being kept, so the wrapper holds no pointer to an effect
    // that may go away. While there is no effect manager or map effect, both overrides do nothing.
    static ShaderEffectUI* Effect() {
        ShaderEffectManager* effects = ShaderEffectManager::Get();
        return effects ? effects->uiMap : nullptr;
    }
};

// Has static lifetime because OnEnter stores its address in the map image.
MapShaderEffect g_map_effect;

bool HoldsKey(int code) { return (VQI_PeekKeyState(code) & VQ_KEY_STATE_DOWN) != 0; }

// The badge of a shop tab: one for each of its two researches the credits reach and that is
// available, plus the unseen enhancements of its group once its feature is on.
int BadgeCount(const char* research_a, const char* research_b, const char* group, const char* feature) {
    const ResearchManager& research = KvornGame::Get().research;
    const int32_t credits = VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS");
    int count = 0;
    // Each research is held against the full credits, not against what would remain after buying
    // the other: with 100 credits and two available researches at 80 each, both count. Three
    // unseen enhancements would then make the badge 5.
    for (const char* id : {research_a, research_b})
        count += research.IsResearchAvailable(id) && credits >= research.GetResearchCost(id);
    if (Meta().IsFeatureEnabled(feature)) count += Meta().CountNewEnhancementsInGroup(group);
    return count;
}

}  // namespace

KvornMetagame::KvornMetagame() {
    SetName("KvornMetagame");
    covers_screen = true;
}

KvornMetagame::~KvornMetagame() {
    // The progression state keeps no pointer into a hub that is gone (the new-feature pop-up opens
    // a tab's grid through it).
    KvornMetaState& meta = Meta();
    // A pointer is cleared only if it is one of this hub's own tabs, so tabs that another hub has
    // registered since stay registered. The comparison has to come before the delete.
    for (MetagameTab* tab : tabs) {
        if (meta.cyberware_tab == tab) meta.cyberware_tab = nullptr;
        if (meta.weapons_tab == tab) meta.weapons_tab = nullptr;
        if (meta.missions_tab == tab) meta.missions_tab = nullptr;
        delete tab;
    }
}

// The order matters: tabs are made from the components of the loaded set, and SelectTab needs the
// tabs. As current_tab starts as "System", this first selection leaves previous_tab empty.
bool KvornMetagame::OnLoad() {
    LoadUI(layout_file.c_str());
    BuildTabs();
    map_frame = GetComp("MissionMapFrame");
    SelectTab("System");
    return true;
}

// Can be called again after a reload: the old tabs are deleted and the progression state's
// pointers cleared before the new ones are made. Without a UI set the hub is left with no tabs,
// and the lookups by name find nothing.
void KvornMetagame::BuildTabs() {
    KvornMetaState& meta = Meta();
    for (MetagameTab* tab : tabs) delete tab;
    tabs.clear();
    meta.cyberware_tab = meta.weapons_tab = meta.missions_tab = nullptr;
    if (!ui_set) return;
    for (int i = 0; i < ui_set->GetNumberOfComps(); ++i) {
        UIComp* panel = ui_set->GetCompByIndex(i);
        if (!panel || !StartsWith(panel->name.Get(), "Tab_")) continue;
        // Skips the four characters of "Tab_": the panel "Tab_Weapons" gives the tab "Weapons" and
        // the button "SelectTab_Weapons". The button may be missing, so its users in SelectTab and
        // SwitchTab test for null.
        const char* name = panel->name.Get() + 4;
        UIComp* button = GetComp((std::string("SelectTab_") + name).c_str());
        MetagameTab* tab = nullptr;
        if (strcmp(name, "System") == 0) {
            tab = new MetagameTabSystem(name, this, panel, button);
        } else if (strcmp(name, "Missions") == 0) {
            tab = new MetagameTabMissions(name, this, panel, button);
            meta.missions_tab = tab;
        } else if (strcmp(name, "Cyberware") == 0) {
            tab = new MetagameTabCyberware(name, this, panel, button);
            meta.cyberware_tab = tab;
        } else if (strcmp(name, "Weapons") == 0) {
            tab = new MetagameTabWeapons(name, this, panel, button);
            meta.weapons_tab = tab;
        } else {
            // An unknown name is logged but still gets a plain tab, so its panel can be selected
            // like the others.
            VQ_Log(2, "Unknown metagame tab type '%s'", name);
            tab = new MetagameTab(name, this, panel, button);
        }
        // Each panel starts faded out; SelectTab fades in the chosen one.
        ScreenManager::SetCompFading(panel, true, true);
        tabs.push_back(tab);
        tab->OnLoad();
    }
}

void KvornMetagame::OnUIReloaded() {
    // The tabs and what they found in their panels (map markers, remembered focus) belong to the
    // old set: they are made anew from the new one, on the tab that was shown.
    const std::string shown = current_tab;
    BuildTabs();
    // The earlier pointer belonged to the replaced set, so the frame is looked up again.
    map_frame = GetComp("MissionMapFrame");
    SelectTab(shown.c_str());
}

MetagameTab* KvornMetagame::FindTab(const char* name) const {
    for (MetagameTab* tab : tabs)
        if (name && strcmp(tab->name.Get(), name) == 0) return tab;
    return nullptr;
}

// Gives the position in panel order, or -1 for a null or unknown name. OnUpdate compares these
// positions to choose the sliding direction, and there -1 counts as lying before the first tab.
int KvornMetagame::TabIndex(const char* name) const {
    for (size_t i = 0; i < tabs.size(); ++i)
        if (name && strcmp(tabs[i]->name.Get(), name) == 0) return (int)i;
    return -1;
}

bool KvornMetagame::TutorialBlocksInput() const { return TutorialManager::Get().BlocksInput(); }

// Selecting the current tab again is allowed and runs the whole sequence, which OnEnter and
// OnScreenMessage use to apply a changed state or focus. previous_tab changes only when the name
// does, so such a repeat does not disturb the sliding direction. A null name is taken as empty.
void KvornMetagame::SelectTab(const char* name) {
    // Copied first because callers pass current_tab.c_str(), which the assignment to current_tab
    // below could overwrite while it is still being read.
    const std::string given = name ? name : "";
    if (given != current_tab) previous_tab = current_tab;
    KvornGame::Get().research.RefreshScreen(this);
    current_tab = given;
    // Resets every tab, the current one included, so a tab selected again gets OnSelect(false)
    // before OnSelect(true). The white written here undoes the highlight that an earlier selection
    // left on its button.
    for (MetagameTab* tab : tabs) {
        ScreenManager::SetCompFading(tab->panel, true, false);
        if (tab->select_button) {
            tab->select_button->color[0] = tab->select_button->color[1] = tab->select_button->color[2] = 1.0f;
            tab->select_button->color[3] = 1.0f;
            if (tab->select_button->kind == UICOMP_BUTTON) {
                float* idle = static_cast<UICompButton*>(tab->select_button)->text_colors[0];
                idle[0] = idle[1] = idle[2] = idle[3] = 1.0f;
            }
        }
        tab->selected = false;
        tab->OnSelect(false);
    }
    MetagameTab* tab = FindTab(given.c_str());
    // With an unknown name, all tabs stay deselected, current_tab keeps that name and the profiles
    // are not saved.
    if (!tab) return;
    ScreenManager::SetCompFading(tab->panel, false, false);
    if (tab->select_button && tab->select_button->kind == UICOMP_BUTTON) {
        UICompButton* button = static_cast<UICompButton*>(tab->select_button);
        // The button's text colour 2 is copied over both its idle text colour and its own colour,
        // so the selected button keeps that look while idle.
        for (int c = 0; c < 4; ++c) button->color[c] = button->text_colors[0][c] = button->text_colors[2][c];
    }
    tab->OnSelect(true);
    // Set after OnSelect(true), so selected is still false when the tab's handler starts.
    tab->selected = true;
    // The remembered component is used only if it is interactive now; it may have been hidden or
    // disabled since. Otherwise the loop takes the first interactive component the tab owns,
    // leaving out the panel itself.
    UIComp* focus = tab->remembered_focus && tab->remembered_focus->IsInteractive() ? tab->remembered_focus : nullptr;
    for (int i = 0; !focus && ui_set && i < ui_set->GetNumberOfComps(); ++i) {
        UIComp* c = ui_set->GetCompByIndex(i);
        if (c && c != tab->panel && tab->Owns(c) && c->IsInteractive()) focus = c;
    }
    if (focus) ScreenManager::SetGamepadCursorsOverComponent(focus);
    ProfileManager::SaveAllProfiles();
}

// A negative direction goes back, any other goes forward, wrapping at both ends. Tabs whose button
// is missing or hidden are passed over, and step stays below n, so the search never comes back to
// the current tab. If no other tab qualifies, nothing changes.
void KvornMetagame::SwitchTab(int direction) {
    const int current = TabIndex(current_tab.c_str());
    if (current < 0 || TutorialBlocksInput()) return;
    const int n = (int)tabs.size();
    for (int step = 1; step < n; ++step) {
        // The remainder of a negative number is negative in C++, hence the added n: with 4 tabs,
        // going back from 0 gives -1, then 3.
        const int i = ((current + (direction < 0 ? -step : step)) % n + n) % n;
        UIComp* button = tabs[i]->select_button;
        if (button && button->IsVisibleInChain()) {
            SelectTab(tabs[i]->name.Get());
            return;
        }
    }
}

void KvornMetagame::OnDraw(float) {
    DrawComps();
    TutorialManager::Get().Draw(this);
}

// A count of zero or less draws nothing even when a text is given, which is why the "!" badge
// passes a count of 1.
void KvornMetagame::DrawNotificationBadge(UIComp* component, int count, const char* text) {
    if (count <= 0 || !component) return;
    static vq_bitmap_t* badge = nullptr;
    if (!badge) badge = VQ_Graphics_LoadBitmap("ui/gfx/new-notifications.png", VQ_CACHE_FULL_DATA);
    float transform[16];
    component->GetWorldTransform(transform);
    // From here on, positions are relative to the component: with a width of 200, the badge sits
    // at (192, 8), near the upper right corner. The push must be matched by the pop below.
    VQ_Graphics_PushWorldTransform(transform);
    // On the UI's plane: a depth left by what was drawn before (the gun's model) drew the badge
    // smaller and towards the screen's middle, off its button's corner onto the button above.
    const float zero = 0.0f;
    VQ_Graphics_SetDepth(&zero);
    const float t = (float)ScreenManager::Data().ui_clock_ms * 0.001f;
    // The scale w runs between 0.9 and 1.1 once a second, while the angle r swings by 0.1 to
    // either side twice in that time.
    const float w = 1.0f + 0.1f * cosf(kTwoPi * t), r = 0.1f * cosf(2.0f * kTwoPi * t);
    const float x = component->unscaled_width - 8.0f, y = 8.0f, ty = 7.0f;
    if (badge) VQ_Graphics_DrawBitmapRS(badge, &x, &y, &r, &w);
    const int32_t align = VQ_ALIGN_CENTER;
    VQ_Graphics_SetTextAlign(&align);
    float tx = x, tyy = ty;
    if (vq_font_t* font = Metagame::UIFont()) {
        if (text)
            VQ_Graphics_DrawText(font, &tx, &tyy, "%s", text);
        else
            VQ_Graphics_DrawText(font, &tx, &tyy, "%d", count);
    }
    // Alignment, transform and depth are put back because the components drawn next share the same
    // graphics state.
    const int32_t left = VQ_ALIGN_LEFT;
    VQ_Graphics_SetTextAlign(&left);
    VQ_Graphics_PopWorldTransform();
    ScreenManager::ResetDrawDepth();
}

// The order decides who draws. The two shop buttons get their badge and return, so no tab's
// OnDrawComp sees them. Connectors and research badges go on to the loop, where the first tab
// owning the component may add its own drawing.
void KvornMetagame::OnDrawComp(UIComp* component) {
    if (!component) return;
    const char* name = component->name.Get();
    // For "Line_a" the partner is "Line_a_end". The partner matches this prefix too, but looks for
    // "Line_a_end_end" and draws no line unless that exists.
    if (StartsWith(name, "Line_")) {
        // A connector from this component to its partner "<name>_end", in UI space.
        if (UIComp* end = GetComp((std::string(name) + "_end").c_str())) {
            float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
            component->GetAbsolutePosition(&x0, &y0);
            end->GetAbsolutePosition(&x1, &y1);
            const float alpha = component->GetAbsoluteAlpha();
            VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
            VQ_Graphics_SetAlpha(&alpha);
            VQ_Graphics_DrawLine(&x0, &y0, &x1, &y1);
            const float one = 1.0f;
            VQ_Graphics_SetAlpha(&one);
        }
    } else if (strcmp(name, "CYBERWARE") == 0 || strcmp(name, "SelectTab_Cyberware") == 0) {
        DrawNotificationBadge(component, BadgeCount("Weapons", "CyberwareLab", "CYBERWARE", "CyberwareLab"));
        return;
    }
    if (strcmp(name, "WEAPON_MODS") == 0 || strcmp(name, "SelectTab_Weapons") == 0) {
        DrawNotificationBadge(component, BadgeCount("WeaponMods", "Abilities", "WEAPON_MODS", "WeaponMods"));
        return;
    }
    if (StartsWith(name, "Research_") && KvornGame::Get().research.IsResearchAvailable(name + strlen("Research_")))
        DrawNotificationBadge(component, 1, "!");
    for (MetagameTab* tab : tabs) {
        if (tab->Owns(component)) {
            tab->OnDrawComp(component);
            return;
        }
    }
}

void KvornMetagame::OnUpdate(float dt) {
    // Negative, NaN and overlong steps become 0. The negated comparison is what catches NaN, for
    // which dt < 0.0f would be false.
    if (!(dt >= 0.0f) || dt > 10.0f) dt = 0.0f;
    const bool mobile = ProgramCalls::HasProductFeature("MOBILE");
    const float s = mobile ? 1.2f : 1.0f;
    ScaleForDevice(s);
    const int previous_index = TabIndex(previous_tab.c_str()), current_index = TabIndex(current_tab.c_str());
    for (MetagameTab* tab : tabs) {
        // A tab's button shows only while the feature of the same name is enabled. SwitchTab tests
        // this visibility, so locked tabs are skipped there as well.
        ScreenManager::SetCompVisible(tab->select_button, Meta().IsFeatureEnabled(tab->name.Get()));
        tab->OnUpdate(dt);
        if (!tab->panel) continue;
        // The panels slide in from the side of the tab they replace.
        const float g = 1.0f - Clamp(tab->panel->fading_akey, 0.0f, 1.0f);
        // Smooths the slide at both ends: a fading_akey of 1 gives offset 0, 0.5 gives 0.5 and 0
        // gives 1.
        float offset = g * g * (3.0f - 2.0f * g);
        const bool fading_in = !tab->panel->fading;
        // Going from tab 1 to tab 3, the new panel comes in from +1 and the old one leaves towards
        // -1. Going from 3 to 1, both signs flip, so the two panels move the same way.
        if ((fading_in && current_index < previous_index) || (!fading_in && previous_index < current_index))
            offset = -offset;
        tab->panel->position_offset[0] = offset;
    }
    ScreenManager::SetCompText(
        GetComp("CreditsAmount"), "%s",
        KvornGame::FormatCredits(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS")).c_str());
    TutorialManager::Get().Update(this, dt);
    // The tab bar takes half of the device's growth: 1.2 becomes 1.1.
    if (UIComp* bar = GetComp("panel_tabs")) bar->scale_multiplier = 0.5f + 0.5f * s;
    const int64_t clock = ScreenManager::Data().ui_clock_ms;
    // The remainders are taken on the integer clock before the conversion to float, which could
    // not hold a large millisecond count exactly. Each phase wraps after a whole turn, so the
    // cosines do not jump. With periods of 120 and 100 seconds, the four glows repeat together
    // only every 600 seconds.
    const float p = (float)(clock % 120000) / 120000.0f, q = (float)(clock % 100000) / 100000.0f;
    const float glows[4] = {0.4f * cosf(kTwoPi * p), 0.375f * cosf(kTwoPi * p + 2.0f), 0.4f * cosf(kTwoPi * p + 3.0f),
                            0.375f * cosf(kTwoPi * q + 3.0f)};
    char id[16];
    for (int i = 0; i < 4; ++i) {
        snprintf(id, sizeof id, "Glow_%d", i);
        if (UIComp* glow = GetComp(id)) glow->position_offset[0] = glows[i];
    }
}

void KvornMetagame::ScaleForDevice(float s) {
    // Buttons made from the "Default..." templates grow on touch devices; so do the loadout slots.
    for (int i = 0; ui_set && i < ui_set->GetNumberOfComps(); ++i) {
        UIComp* c = ui_set->GetCompByIndex(i);
        if (!c || c->kind != UICOMP_BUTTON) continue;
        // Buttons not made from such a template are set to 1, not left alone. The named components
        // below must therefore be scaled after this loop, or it would reset those that are
        // buttons.
        const bool from_default = c->template_comp && StartsWith(c->template_comp->name.Get(), "Default");
        c->scale_multiplier = from_default ? s : 1.0f;
    }
    char id[32];
    for (const char* name : {"WeaponAbility", "WeaponFiremode"})
        if (UIComp* c = GetComp(name)) c->scale_multiplier = s;
    for (int i = 0; i < 10; ++i) {
        snprintf(id, sizeof id, "WeaponMod_%d", i);
        if (UIComp* c = GetComp(id)) c->scale_multiplier = s;
        snprintf(id, sizeof id, "EnhancementSlot_%d", i);
        if (UIComp* c = GetComp(id)) c->scale_multiplier = s;
    }
    if (UIComp* c = GetComp("SelectLoadout_Cyberware")) c->scale_multiplier = 0.5f + 0.5f * s;
    // Wide screens: the map moves over and nine-patch tab panels grow with the aspect ratio.
    const ScreenManagerData& ui = ScreenManager::Data();
    // A height of zero counts as aspect 1, which leaves the layout at its narrow size.
    const float aspect = ui.ui_height > 0 ? (float)ui.ui_width / (float)ui.ui_height : 1.0f;
    // Zero up to an aspect of 1.53125, then the excess, capped at 2. At 16:9 it is about 0.247,
    // which makes the panels about 984 wide instead of 940 and moves the map by about 0.012.
    const float e = Clamp(aspect - 1.53125f, 0.0f, 2.0f);
    if (UIComp* c = GetComp("marker_map_attach")) c->position_offset[0] = 0.05f * e;
    for (MetagameTab* tab : tabs)
        if (tab->panel && tab->panel->kind == UICOMP_NINEPATCH) tab->panel->SetSize(940.0f + 180.0f * e, 514.0f);
}

void KvornMetagame::OnEnter() {
    rating_considered = false;
    swipe_tracking = false;
    MusicPlaylist::Get().PlayRandomUnlockedTrack("metagame");
    ShowSlogan();
    // Only while the effects exist: without them the map draws plainly.
    UIComp* map = GetComp("Map_MAIN");
    ShaderEffectManager* effects = ShaderEffectManager::Get();
    if (map && map->kind == UICOMP_IMAGE)
        static_cast<UICompImage*>(map)->shader_effect = effects && effects->uiMap ? &g_map_effect : nullptr;
    GameScreens::Services()->FreeStage();
    KvornGame::Get().collectibles.ApplyEnabledEffects();
    // The choice is made before SelectTab, which then applies whatever name current_tab holds.
    ChooseTabOnEnter();
    SelectTab(current_tab.c_str());
    ShowNewFeaturePopups();
    // The loadout buttons need a touch device and all three features, as a loadout combines
    // cyberware, weapon mods and an ability.
    const bool loadouts = ProgramCalls::HasProductFeature("MOBILE") && Meta().IsFeatureEnabled("CyberwareLab") &&
                          Meta().IsFeatureEnabled("WeaponMods") && Meta().IsFeatureEnabled("Abilities");
    ScreenManager::SetCompVisible(GetComp("SelectLoadout_Cyberware"), loadouts);
    ScreenManager::SetCompVisible(GetComp("SelectLoadout_Sidearm"), loadouts);
    // Done here as well as in OnUpdate, so the sizes are right before the first update.
    ScaleForDevice(ProgramCalls::HasProductFeature("MOBILE") ? 1.2f : 1.0f);
}

void KvornMetagame::Refresh() {
    // The release of the pointer may have gone to a screen on top, so a swipe begun before that
    // must not carry on.
    swipe_tracking = false;
    if (MetagameTab* tab = FindTab(current_tab.c_str())) tab->Refresh();
    ChooseTabOnEnter();
    ShowNewFeaturePopups();
    ProfileManager::SaveAllProfiles();
}

// Back leads to the "System" tab instead of closing the hub, and does nothing during a tutorial
// step.
void KvornMetagame::OnBackAction(int) {
    if (!TutorialManager::Get().HasStep()) SelectTab("System");
}

void KvornMetagame::OnCompCursorEnter(UICursor* cursor, UIComp* component) {
    MetagameTab* tab = FindTab(current_tab.c_str());
    if (!tab) return;
    // Cursor 0 is left out: the other cursors set the component that SelectTab returns the gamepad
    // cursors to.
    if (component && tab->Owns(component) && cursor && cursor != &ScreenManager::Data().cursors[0])
        tab->remembered_focus = component;
    tab->OnCursorOver(cursor, component);
}

void KvornMetagame::OnCompCursorLeave(UICursor* cursor, UIComp* component) {
    if (MetagameTab* tab = FindTab(current_tab.c_str())) tab->OnCursorOut(cursor, component);
}

// The tutorial is asked first and can swallow the click. Loadout buttons are tested before the
// tabs, since a tab owning one would otherwise take its click. The research manager is told of the
// click even if a tab then handles it. A click on a tab's bare panel is not passed to that tab.
bool KvornMetagame::OnClick(UIComp* component, int) {
    if (!component) return false;
    if (!TutorialManager::Get().OnComponentClicked(component)) return true;
    const char* name = component->name.Get();
    if (StartsWith(name, "SelectLoadout")) {
        ProgramCalls::PushScreen("KvornLoadouts", 0);
        return true;
    }
    KvornGame::Get().research.OnComponentClicked(component);
    for (MetagameTab* tab : tabs) {
        if (tab->panel && tab->panel != component && tab->Owns(component)) {
            tab->OnClick(component);
            return true;
        }
    }
    if (strcmp(name, "Close") == 0) {
        ScreenManager::PopScreen(this, true);
        return true;
    }
    if (StartsWith(name, "SelectTab_")) {
        SelectTab(name + strlen("SelectTab_"));
        return true;
    }
    return false;
}

// Without a map frame this is false everywhere, so a swipe may start at any point.
bool KvornMetagame::IsOnMap(float x, float y) { return map_frame && map_frame->HitTestExpanded(x, y, 16.0f); }

bool KvornMetagame::OnInput(const vq_event_t* event) {
    if (!event) return true;
    const bool tutorial = TutorialManager::Get().HasStep();
    if (!tutorial) {
        KvornGame::OnLoadoutKey(event);
        const int type = event->type;
        if (VQ_EventGetPointerIndex(event) == 0 &&
            (type == VQ_EVENT_POINTER_DOWN || type == VQ_EVENT_POINTER_MOVED || type == VQ_EVENT_POINTER_UP)) {
            const float x = (float)VQ_EventGetInt32(event, 8), y = (float)VQ_EventGetInt32(event, 12);
            if (type == VQ_EVENT_POINTER_DOWN && !swipe_tracking) {
                // Swipes never start on the map: it scrolls under the finger instead.
                if (!IsOnMap(x, y)) {
                    swipe_tracking = true;
                    swipe_start[0] = x;
                    swipe_start[1] = y;
                }
            } else if (type == VQ_EVENT_POINTER_MOVED && swipe_tracking) {
                const float dx = (x - swipe_start[0]) * swipe_scale, dy = (y - swipe_start[1]) * swipe_scale;
                // Sideways travel over 60 with more than half as much vertical travel ends the
                // swipe: 80 across and 50 down is dropped, as 50 exceeds 40. Below 60 nothing is
                // decided yet.
                if (fabsf(dx) > 60.0f && fabsf(dy) > fabsf(dx) * 0.5f) {
                    swipe_tracking = false;
                } else if (fabsf(dx) > 200.0f) {
                    // Cleared before switching, so one drag changes the tab at most once. Dragging
                    // right goes to the previous tab, dragging left to the next.
                    swipe_tracking = false;
                    SwitchTab(dx >= 0.0f ? -1 : 1);
                }
            } else if (type == VQ_EVENT_POINTER_UP) {
                swipe_tracking = false;
            }
        } else if (type == VQ_EVENT_POINTER_MOVED) {
            return true;
        }
    }
    // Pointer moves stop here, with or without a tutorial step; other events go on to the selected
    // tab, and after that only key presses continue.
    if (event->type == VQ_EVENT_POINTER_MOVED) return true;
    MetagameTab* tab = FindTab(current_tab.c_str());
    if (tab) tab->OnInput(event);
    if (event->type != VQ_EVENT_KEY_DOWN) return true;
    const int code = event->small.i;
    // In developer mode, this key grants random items and repeats the entry steps, which go
    // through the new-feature pop-ups again.
    if (VQ_IsDeveloperModeEnabled() && code == 82) {
        KvornGame::GrantRandomItems();
        OnEnter();
    }
    if (TutorialBlocksInput() || !tab) return true;
    for (int start : {820, 884, 948, 1012})
        if (code == start && !tutorial) SelectTab("System");
    const bool control = HoldsKey(17);
    // Both lists hold two codes repeated in four sets 64 apart, such as 801, 865, 929 and 993.
    // SwitchTab does nothing for a code that is in neither list, because it is not called.
    for (int previous : {801, 824, 865, 888, 929, 952, 993, 1016})
        if (code == previous) SwitchTab(-1);
    for (int next : {802, 825, 866, 889, 930, 953, 994, 1017})
        if (code == next) SwitchTab(1);
    if (control && code == 37) SwitchTab(-1);
    if (control && code == 39) SwitchTab(1);
    // Looked up again because the keys above may have changed the tab: the key goes to the tab
    // shown now, not to the one that was left.
    if (MetagameTab* now = FindTab(current_tab.c_str())) now->OnKey(code);
    return true;
}

bool KvornMetagame::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return false;
    if (strcmp(key, "SelectTab") == 0) {
        SelectTab(value);
        const char* pointed = TutorialManager::Get().GetStepValue("point_at_component");
        MetagameTab* tab = FindTab(value);
        UIComp* target = pointed ? GetComp(pointed) : nullptr;
        if (tab && target && tab->Owns(target)) {
            tab->remembered_focus = target;
            // The second selection makes SelectTab put the gamepad cursors on the component the
            // tutorial points at, which has just become the remembered focus. The name is
            // unchanged, so previous_tab survives.
            SelectTab(value);
        }
        return true;
    }
    // The refresh comes first, so the research manager and the tab get the message with the hub
    // already up to date. These messages return false, unlike "SelectTab".
    if (strcmp(key, "Refresh") == 0 || strcmp(key, "LoadoutChanged") == 0) Refresh();
    KvornGame::Get().research.OnMetagameMessage(key, value);
    if (MetagameTab* tab = FindTab(current_tab.c_str())) tab->OnScreenMessage(key, value);
    return false;
}
