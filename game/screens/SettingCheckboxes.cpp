/*
 * Copies boolean engine settings to and from a screen's checkboxes, and to and from the option
 * screens' storage. ReadInto and SetFrom walk the screen's components and find each setting by the
 * tail of the component's name, while Store and Load walk the settings and find the component by
 * the prefixed name. The setting objects hold the only state between calls. Store writes what the
 * settings hold and never looks at a checkbox's tick, so ReadInto has to run first when the
 * player's ticks are to be kept.
 */
#include "screens/SettingCheckboxes.h"

#include <string.h>

#include <string>

#include "screens/OptionScreenServices.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/WorldServices.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"

namespace {

const char kPrefix[] = "BOOLEAN_";
// sizeof also counts the closing zero; without the minus one, strncmp would compare it too and no
// longer match a name that goes on after the prefix.
const size_t kPrefixLength = sizeof kPrefix - 1;

KeyValueBoolean* BooleanOf(UIComp* component) {
    const char* setting = SettingCheckboxes::SettingOf(component);
    return setting ? EngineSettings::Get()->FindBoolean(setting) : nullptr;
}

template <typename Step>
void ForEachCheckbox(Screen* screen, Step step) {
    if (!screen || !screen->ui_set) return;
    const nArray<UIComp*>& components = screen->ui_set->components;
    for (int i = 0; i < components.Count(); ++i)
        if (KeyValueBoolean* value = BooleanOf(components[i])) step(components[i], value);
}

// The store's boolean settings whose checkbox the screen has, in store order.
template <typename Step>
void ForEachStoredSetting(Screen* screen, Step step) {
    KeyValueStore* store = EngineSettings::Get();
    for (int i = 0; i < store->GetCount(); ++i) {
        KeyValue* value = store->GetAt(i);
        if (!value || value->GetType() != KEY_VALUE_BOOLEAN) continue;
        // A setting "damage_blinks" is looked up as component "BOOLEAN_damage_blinks". The same
        // prefixed name is the one Store and Load use as storage key.
        const std::string name = kPrefix + std::string(value->GetName().Get());
        UIComp* component = screen ? screen->GetComp(name.c_str()) : nullptr;
        if (component && component->kind == UICOMP_CHECKBOX)
            step(component, name.c_str(), static_cast<KeyValueBoolean*>(value));
    }
}

}  // namespace

namespace SettingCheckboxes {

bool TextIsOn(const char* text) {
    if (!text || !*text) return true;
    if (text[0] == '0' || text[0] == 'f') return false;
    return strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0;
}

const char* SettingOf(UIComp* component) {
    if (!component || component->kind != UICOMP_CHECKBOX) return nullptr;
    const char* name = component->name.Get();
    // The result points into the component's own name, so it must not outlive that text.
    return strncmp(name, kPrefix, kPrefixLength) == 0 ? name + kPrefixLength : nullptr;
}

void ReadInto(Screen* screen) {
    ForEachCheckbox(
        screen, [](UIComp* c, KeyValueBoolean* value) { value->value = ScreenManager::GetCheckboxValue(c) ? 1 : 0; });
}

void SetFrom(Screen* screen) {
    ForEachCheckbox(screen, [](UIComp* c, KeyValueBoolean* value) {
        ScreenManager::SetCheckboxValue(c, TextIsOn(value->ToString().Get()));
    });
}

void Store(Screen* screen) {
    OptionScreenServices* services = OptionScreens::Services();
    ForEachStoredSetting(screen, [services](UIComp*, const char* name, KeyValueBoolean* value) {
        services->SetSetting(name, value->ToString().Get());
    });
    // Saved once after the walk, and also when no checkbox matched.
    services->SaveGlobalValues();
}

void Load(Screen* screen) {
    OptionScreenServices* services = OptionScreens::Services();
    ForEachStoredSetting(screen, [services](UIComp* c, const char* name, KeyValueBoolean* value) {
        // With nothing stored the setting keeps its value, and the checkbox is still set from it
        // below.
        if (const char* stored = services->GetSetting(name)) value->value = TextIsOn(stored) ? 1 : 0;
        ScreenManager::SetCheckboxValue(c, TextIsOn(value->ToString().Get()));
    });
}

}  // namespace SettingCheckboxes
