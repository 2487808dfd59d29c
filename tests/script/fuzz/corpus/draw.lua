function OnDraw() VQ_SetColor(1,0,0) VQ_DrawRect(20,30,10,10) end
