-- ui/KvornPopup-events.lua: "OK", "Quit", the backdrop and the back action are handled by the
-- native popup; "Cancel" closes it without an answer. The last "action" message is kept for the
-- buttons a sender adds.

local action = "";

function OnLoad()
end

function OnScreenMessage(key, value)
    if key == "action" then
        action = value or "";
    end
end

function OnClick(name)
    if name == "Cancel" then
        PopScreen ();
    end
end
