-- ui/fw/timeline-events.lua: the native screen fills the list and plays; the script closes.

function OnLoad()
end

function OnClick(name)
    if name == "Close" then
        PopScreen ();
    end
end

function OnBackAction(source)
    PopScreen ();
end
