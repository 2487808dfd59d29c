function OnGameStart() { Stage_SetStageScript("mem://fuzz.nut"); Stage_Create(3, 3); }
function OnUpdate(s) { while (true) {} }
local s = Stage_CreateScriptableSurface("scripts/surfaces/sign.nut", 10, 10, 0);
ScriptableSurface_SetKeyValue(s, "size", 2.5);
Stage_PasteExternalStageToStage("stages/built.xml", 0, 0, 45);
