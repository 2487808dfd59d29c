-- ui/KvornInterval1-events.lua: what the cut-scene's animation (kvorn/animator/interval1-animation.xml) moves.
-- The animation calls SetProperty(name, value) with its own property names; every other call is
-- the layout's, which goes to the engine's SetProperty unchanged.

local SetComponentProperty = SetProperty

local moves = {
    fade = "fader:alpha",
    title_alpha = "Title:alpha",
    line_alpha = "Line:alpha",
    title_rise = "Title:position_offset.y",
}

function OnLoad()
end

function SetProperty(name, ...)
    local target = moves[name]
    if target then
        return SetComponentProperty(target, ...)
    end
    return SetComponentProperty(name, ...)
end
