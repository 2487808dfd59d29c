function OnLoad()
end

function OnEnter()
end

-- The square is drawn by the script itself: red, 100 x 100 at (100, 100).
function OnDraw()
    VQ_SetColor (1, 0, 0);
    VQ_DrawRect (100, 100, 100, 100);
end
