-- ui/KvornPurchaseConfirmation-events.lua: the confirmation's buttons are handled by the screen;
-- the backdrop closes it like "Cancel".

function OnLoad()
end

function OnClick(name)
    if name == "fader" then
        PopScreen ();
    end
end
