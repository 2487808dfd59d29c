-- ui/fw/motd-events.lua: "Back" and the back action close the message.

function OnLoad()
end

function OnClick(name)
    if name == "Back" then
        PopScreen ();
    end
end

function OnBackAction(source)
    PopScreen ();
end
