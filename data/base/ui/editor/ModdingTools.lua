-- ui/editor/ModdingTools.lua: the creator's tools: a new mod, the mods list, the mods folder, the
-- modding guide and the stage editor.

-- using default named events script 'ui/editor/ModdingTools-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 520, 480);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Heading");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.42);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Modding tools");

local buttons = { {"CreateMod", "Create a mod"}, {"Mods", "Mods"}, {"OpenMyDocuments", "Mods folder"},
                  {"OpenWebsite", "Modding guide"}, {"StageEditor", "Stage editor"}, {"Back", "Back"} };
for i, b in ipairs (buttons) do
    CreateComp ("Button", b[1]);
    SetProperty ("parent", "Panel");
    SetProperty ("position", 0, -0.3 + i * 0.11);
    SetProperty ("align", "CENTER");
    SetProperty ("button.ninepatch_width", 300);
    SetProperty ("button.ninepatch_height", 46);
    SetProperty ("button.text", b[2]);
end
