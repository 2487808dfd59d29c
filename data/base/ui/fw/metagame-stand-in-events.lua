-- ui/fw/metagame-stand-in-events.lua: "StartMenu" goes back to the timeline's start menu.

function OnLoad()
end

function OnClick(name)
    if name == "StartMenu" then
        BeginTimelineEvent ("StartMenu");
    end
end
