-- ui/gallery/menu-events.lua

function OnLoad()
    SetProperty ("Version:textbox.text", GetVersionString ());
end

function OnClick(name)
    Print ("Gallery: clicked " .. name);
    if name == "Options" then
        PushScreen ("GalleryOptions");
    elseif name == "Effects" then
        PushScreen ("GalleryEffects");
    elseif name == "Quit" then
        VelqoShutdown ();
    end
end
