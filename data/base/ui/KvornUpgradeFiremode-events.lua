-- ui/KvornUpgradeFiremode-events.lua: the backdrop closes the panel; the rest is the screen's.

function OnLoad()
end

function OnClick(name)
    if name == "fader" then
        PopScreen ();
    end
end
