-- ui/fw/stand-in-screen-events.lua

function OnLoad()
end

function OnClick(name)
    PopScreen ();
end

function OnBackAction(source)
    PopScreen ();
end
