#pragma once
// The probe program's "setting" verb, registered with the game's verbs.
void Framework_RegisterSettingProbeVerb();
