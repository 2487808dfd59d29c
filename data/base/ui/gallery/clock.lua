-- ui/gallery/clock.lua: a scriptable component's script. A hand turns once a minute around the
-- centre of the component's area; the custom property "color" picks its colour.

local angle = 0
local tint = {1, 0.6, 0.1}

function OnCustomPropertySet(name, value)
    if name == "color" and value == "white" then
        tint = {1, 1, 1}
    elseif name == "color" then
        tint = {1, 0.6, 0.1}
    end
end

function OnUpdate(dt)
    angle = (angle + dt * math.pi / 30) % (2 * math.pi)
end

function OnDraw(alpha)
    VQ_SetColor (tint[1], tint[2], tint[3]);
    VQ_DrawLine (0, 0, math.sin (angle) * 20, -math.cos (angle) * 20);
end
