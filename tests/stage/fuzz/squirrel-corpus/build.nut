Stage_Create(8, 8);
local a = Stage_CreateActor("actors/dummy.xml", 100, 100, 0);
local m = Stage_CreateMarker("m", 50, 50, 0);
StageObject_SetParent(m, a);
function OnUpdate(s) { Stage_DeleteStageObject(a); Stage_QueryStageObjectsInRadius(0, 0, 1000); }
