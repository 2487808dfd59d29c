#pragma once
// The probe program's stage verbs ("stage", "mark", "setting"), registered with the game's verbs.
void Framework_RegisterStageProbeVerbs();
