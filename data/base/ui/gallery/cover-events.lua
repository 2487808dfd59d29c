function OnLoad()
end

-- A dark blue backdrop over the whole UI.
function OnDraw()
    VQ_SetColor (0, 0, 0.25);
    VQ_DrawRect (0, 0, GetScreenWidth (), GetScreenHeight ());
end
