#pragma once
// The checkboxes named "BOOLEAN_" plus the name of a boolean engine setting that the display,
// gameplay and engine-settings screens share: copied into the settings, set from them, stored
// under the index's "!SETTINGS" and loaded back. Checkboxes without a matching boolean setting
// are skipped. Main thread.
class Screen;
class UIComp;

namespace SettingCheckboxes {
// The setting's text as a checkbox reads it: none (or "") on; '0' or 'f' first off; "1", "true"
// and "TRUE" on; anything else off.
bool TextIsOn(const char* text);
// The setting a component stands for (null when it is no "BOOLEAN_" checkbox of a boolean setting).
const char* SettingOf(UIComp* component);
// Every "BOOLEAN_" checkbox of the screen into its setting.
void ReadInto(Screen* screen);
// Every "BOOLEAN_" checkbox of the screen from its setting.
void SetFrom(Screen* screen);
// For each boolean setting in store order whose checkbox exists: its text form under "!SETTINGS"
// in the node named like the checkbox; then the global values are saved.
void Store(Screen* screen);
// For each boolean setting whose checkbox exists: a value stored under "!SETTINGS" becomes the
// setting (read as TextIsOn reads it) and the checkbox follows the setting.
void Load(Screen* screen);
}  // namespace SettingCheckboxes
