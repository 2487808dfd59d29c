// Editor tool: lifts the one selected object by 60 units (one cell). Heights grow upwards towards
// negative z, so the lift subtracts. Run it from the editor's Tools tab with one object selected.
function ProcessStageObject(handle)
{
    local object = handle.tointeger();
    local position = StageObject_GetPosition(object);
    StageObject_SetPosition(object, position[0], position[1], position[2] - 60.0);
}
