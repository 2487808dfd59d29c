/*
 * Holds three option screens, two of which edit engine settings through the SettingCheckboxes
 * helpers. SetFrom fills the boxes from the settings on entry, and ReadInto copies the boxes back
 * on each component click and on leaving. Code that reads or uses a setting in a click handler
 * therefore has to come after ReadInto. The gameplay screen also stores its settings and handles
 * the camera shake amount separately. The mini-game screen keeps no settings and only steers the
 * screen stack.
 */
#include "screens/ScreenOptionScreens.h"

#include <string.h>

#include <string>

#include "core/Events.h"
#include "core/Log.h"
#include "graphics/GraphicsService.h"
#include "screens/GameScreenServices.h"
#include "screens/OptionScreenServices.h"
#include "screens/SettingCheckboxes.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/WorldServices.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompCheckbox.h"

namespace {

OptionScreenServices* Options() { return OptionScreens::Services(); }

// These English texts are both the lookup keys for the translation and the fallback when there is
// none, so changing a word here also changes the key.
const char kWarningTitle[] = "Warning";
const char kWarningText[] =
    "With this setting enabled, the mission Medal limits will be lower and you can progress through the game "
    "faster. It is highly recommended you use this option only as your very last resort. It may spoil your game "
    "experience.";

}  // namespace

// ---- Gameplay options ----

ScreenGameplayOptions::ScreenGameplayOptions() { SetName("GameplayOptions"); }

bool ScreenGameplayOptions::OnLoad() {
    LoadUI("ui/gameplay_options.lua");
    return true;
}

void ScreenGameplayOptions::OnEnter() {
    OptionScreenServices* options = Options();
    SettingCheckboxes::SetFrom(this);
    // The amount is loaded before the slider is set below; otherwise the slider would show the
    // earlier value.
    options->LoadCameraShakeAmount();
    // "Close" is hidden only when a player was handed over and its device is 1. With no player it
    // stays visible and the device is not queried.
    ScreenManager::SetCompVisible(GetComp("Close"), !(player && options->GetPlayerDevice(player) == 1));
    if (UIComp* shake = GetComp("ScreenShake")) ScreenManager::SetSliderValue(shake, options->GetCameraShakeAmount());
}

void ScreenGameplayOptions::OnLeave() {
    Options()->SaveCameraShakeAmount();
    // The boxes must be read before Store, or the last changes would be missing from what is
    // stored.
    SettingCheckboxes::ReadInto(this);
    SettingCheckboxes::Store(this);
}

void ScreenGameplayOptions::OnUpdateLocalizations() {
    const char* title = LocalizationManager::Localize(kWarningTitle);
    const char* text = LocalizationManager::Localize(kWarningText);
    // The members only point at the text and own nothing, so they are taken again whenever the
    // localizations are updated.
    popup_title = title ? title : kWarningTitle;
    popup_text = text ? text : kWarningText;
}

void ScreenGameplayOptions::OnBackAction(int kind) {
    // Kinds 2 and 3 close the screen in every game mode, kinds 4 to 6 only in mode 0. Kind 5 in
    // mode 3, for example, does nothing.
    if (kind == 2 || kind == 3 || (kind >= 4 && kind <= 6 && Options()->GetGameMode() == 0))
        ScreenManager::PopScreen(this, true);
}

bool ScreenGameplayOptions::OnClick(UIComp* component, int) {
    if (!component) return true;
    SettingCheckboxes::ReadInto(this);
    const char* name = component->name.Get();
    // ReadInto has already run, so GetBool gives the state the box holds now, and the warning
    // comes up only while the option is on.
    if (component->kind == UICOMP_CHECKBOX && strcmp(name, "BOOLEAN_low_mission_medal_limits") == 0 &&
        EngineSettings::GetBool("low_mission_medal_limits")) {
        // The title is still empty if no localization update has arrived, so the texts are fetched
        // on first use.
        if (!*popup_title) OnUpdateLocalizations();
        Options()->ShowPopupOk(popup_title, popup_text);
    }
    if (strcmp(name, "Ok") == 0)
        ScreenManager::PopScreen(this, true);
    else if (strcmp(name, "ScreenShake") == 0)
        Options()->SetCameraShakeAmount(ScreenManager::GetSliderValue(component));
    return true;
}

bool ScreenGameplayOptions::OnScreenMessage(Screen*, const char* key, const char*) {
    if (key && strcmp(key, "LoadSettingsFromProfile") == 0) SettingCheckboxes::Load(this);
    return true;
}

void ScreenGameplayOptions::SetNamedObject(const char* name, void* object) {
    // The pointer is kept until the next call with this name, so whoever hands it over must
    // replace it or pass null before the record goes away.
    if (name && strcmp(name, "cindervale_player") == 0) player = object;
}

// ---- Engine settings ----

ScreenEngineSettings::ScreenEngineSettings() { SetName("EngineSettings"); }

bool ScreenEngineSettings::OnLoad() {
    LoadUI("ui/editor/EngineSettings.lua");
    return true;
}

void ScreenEngineSettings::OnDraw(float) {
    DrawComps();
    // Drawing the components can leave its own alpha, colour and blend mode set. Resetting them
    // keeps whatever is drawn next from inheriting them.
    const float one = 1;
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
}

void ScreenEngineSettings::OnEnter() {
    if (!Options()->IsDeveloperMode()) {
        VQ_Log(1, "Screen 'EngineSettings' requires developer mode.");
        ScreenManager::PopScreen(this, true);
        return;
    }
    // Creation sets every box to 1, including those kept from an earlier visit, so SetFrom has to
    // follow to bring in the real values.
    CreateSettingCheckboxes();
    SettingCheckboxes::SetFrom(this);
}

void ScreenEngineSettings::OnLeave() { SettingCheckboxes::ReadInto(this); }

void ScreenEngineSettings::CreateSettingCheckboxes() {
    KeyValueStore* store = EngineSettings::Get();
    UIComp* aligner = GetComp("setting_aligner");
    UIComp* look = ScreenManager::FindTemplate("EditorCheckbox");
    for (int i = 0; i < store->GetCount(); ++i) {
        KeyValue* value = store->GetAt(i);
        if (!value || value->GetType() != KEY_VALUE_BOOLEAN) continue;
        // The name is the setting's name behind "BOOLEAN_". It is also the lookup key, so a second
        // entry finds the existing box instead of making another.
        const std::string name = "BOOLEAN_" + std::string(value->GetName().Get());
        UIComp* c = GetComp(name.c_str());
        // Made in this screen's own set: the top screen may be a popup or a transition above it.
        if (!c) c = ScreenManager::CreateComponentAtPosition(this, "Checkbox", 0, 0);
        // A component of another kind may already have this name; it is left alone, because the
        // cast below is valid only for checkboxes.
        if (!c || c->kind != UICOMP_CHECKBOX) continue;
        c->name.Set(name.c_str());
        // Marks the box for ApplyFilter, which skips every component without this flag.
        c->dynamic = true;
        UICompCheckbox* box = static_cast<UICompCheckbox*>(c);
        box->value = 1;
        if (look) ScreenManager::ChangeComponentInheritTemplate(c, look);
        if (aligner) ScreenManager::ChangeComponentParent(c, aligner);
        c->align = 4;  // VCENTER
        // The label is the raw setting name, so it is kept out of translation.
        c->localize = false;
        box->toggle_value_on_click = true;
        box->SetText("%s", value->GetName().Get());
    }
}

void ScreenEngineSettings::ApplyFilter() {
    if (!ui_set) return;
    UIComp* filter = GetComp("Filter");
    const nString text = filter ? ScreenManager::GetCompText(filter) : nString("");
    // Points into text, which therefore has to live until the loop ends.
    const char* wanted = text.Get();
    for (int i = 0; i < ui_set->components.Count(); ++i) {
        UIComp* c = ui_set->components[i];
        if (!c || !c->dynamic) continue;
        const char* name = c->name.Get();
        // A case-sensitive substring test on the full component name, prefix included: "shake"
        // shows "BOOLEAN_camera_shake" but "Shake" does not. An empty or absent filter shows every
        // generated box.
        c->visible = !filter || !*wanted || (*name && strstr(name, wanted) != nullptr);
    }
}

bool ScreenEngineSettings::OnClick(UIComp* component, int) {
    if (!component) return true;
    SettingCheckboxes::ReadInto(this);
    OptionScreenServices* options = Options();
    const char* name = component->name.Get();
    if (strcmp(name, "Back") == 0) {
        ScreenManager::PopScreen(this, true);
    } else if (strcmp(name, "ReloadShaders") == 0) {
        options->ReloadShaders();
    } else if (strcmp(name, "ReloadWeapons") == 0) {
        options->ReloadWeapons();
    } else if (strncmp(name, "Detail_", 7) == 0) {
        // The level is whatever follows the seven characters of the prefix, so "Detail_High"
        // passes "High".
        options->SetQualityLevel(name + 7);
        // A preset may change settings shown here. Without this refresh the next ReadInto would
        // write the old box values back over it.
        SettingCheckboxes::SetFrom(this);
    } else if (strcmp(name, "ReloadEffects") == 0) {
        options->ReloadEffects();
    }
    return true;
}

bool ScreenEngineSettings::OnInput(const vq_event_t* event) {
    if (event && event->type == VQ_EVENT_KEY_DOWN && (event->small.i == 27 || event->small.i == 827))
        ScreenManager::PopScreen(this, true);
    return true;
}

// ---- Mini-game options ----

ScreenMiniGameOptions::ScreenMiniGameOptions() { SetName("MiniGameOptions"); }

bool ScreenMiniGameOptions::OnLoad() {
    LoadUI("ui/MiniGameOptions.lua");
    return true;
}

void ScreenMiniGameOptions::OnBackAction(int) { ScreenManager::PopScreen(this, true); }

bool ScreenMiniGameOptions::OnClick(UIComp* component, int) {
    if (!component) return true;
    const char* name = component->name.Get();
    if (strcmp(name, "Metagame") == 0) {
        ScreenManager::SwitchScreen("KvornMetagame");
    } else if (strcmp(name, "Resume") == 0) {
        ScreenManager::PopScreen(this, true);
    } else if (strcmp(name, "Restart") == 0) {
        // Index 0 is the top of the stack, so index 1 is the screen just beneath this menu. The
        // message goes out before the pop, while that index still holds; with nothing beneath, the
        // menu simply closes.
        if (Screen* game = ScreenManager::PeekScreen(1)) ScreenManager::SendScreenMessage(this, game, "Restart", "");
        ScreenManager::PopScreen(this, true);
    } else if (strcmp(name, "AudioOptions") == 0) {
        GameScreens::Services()->PushScreenByName("AudioOptions", 0);
    }
    return true;
}
