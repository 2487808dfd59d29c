-- ui/editor/Mods.lua: the known mods (local mods and the content service's items), sixteen rows
-- on the left with an enable box, title and first tag each; the selected mod on the right with its
-- preview; the buttons that apply, play, publish and manage mods.

-- using default named events script 'ui/editor/Mods-events.lua'

-- The list covers the main menu it is opened from: the backdrop is opaque.
CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0.06, 0.07, 0.09, 1);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 1200, 660);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Heading");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.47);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Mods");

-- One row per mod: "Mod_0" to "Mod_15", each with "Mod_N_enabled", "Mod_N_title" and "Mod_N_tags".
for i = 0, 15 do
    local row = "Mod_" .. i;
    CreateComp ("NinePatch", row);
    SetProperty ("parent", "Panel");
    SetProperty ("ninepatch.client_size", 520, 28);
    SetProperty ("position", -0.27, -0.40 + i * 0.05);
    SetProperty ("align", "CENTER");

    -- The box, the title and the tag are centred on their row's height, so its outline holds them.
    CreateComp ("Checkbox", row .. "_enabled");
    SetProperty ("parent", row);
    SetProperty ("position", -0.46, 0);
    SetProperty ("align", "CENTER");
    SetProperty ("scale", 0.75);
    SetProperty ("checkbox.toggle_value_on_click", 1);

    CreateComp ("Textbox", row .. "_title");
    SetProperty ("parent", row);
    SetProperty ("position", -0.4, 0);
    SetProperty ("align", "VCENTER");
    SetProperty ("localize", 0);
    SetProperty ("textbox.textbox_width", 340);
    SetProperty ("textbox.fit_inside_textbox", 1);

    CreateComp ("Textbox", row .. "_tags");
    SetProperty ("parent", row);
    SetProperty ("position", 0.3, 0);
    SetProperty ("align", "VCENTER");
    SetProperty ("localize", 0);
end

-- Said while no mod is known.
CreateComp ("Textbox", "NoMods");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.1);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 700);
SetProperty ("textbox.text", "No mods yet. Make one with Modding tools, or put a mod's folder into the mods folder (Modding tools, Mods folder), then Refresh.");
SetProperty ("visible", false);

-- The selected mod.
CreateComp ("NinePatch", "panel_right");
SetProperty ("parent", "Panel");
SetProperty ("ninepatch.client_size", 520, 520);
SetProperty ("position", 0.26, -0.02);
SetProperty ("align", "CENTER");

-- A mod's preview picture may have any size: it is drawn in a 16:9 box left of its texts.
CreateComp ("Image", "ModPreview");
SetProperty ("parent", "panel_right");
SetProperty ("position", -0.27, -0.3);
SetProperty ("align", "CENTER");
SetProperty ("image.forced_width", 192);
SetProperty ("image.forced_height", 108);
SetProperty ("interactive", 0);

CreateComp ("Textbox", "ModTitle");
SetProperty ("parent", "panel_right");
SetProperty ("position", -0.05, -0.42);
SetProperty ("localize", 0);

CreateComp ("Textbox", "ModAuthor");
SetProperty ("parent", "panel_right");
SetProperty ("position", -0.05, -0.34);
SetProperty ("localize", 0);

CreateComp ("Textbox", "ModVersion");
SetProperty ("parent", "panel_right");
SetProperty ("position", -0.05, -0.26);
SetProperty ("localize", 0);

CreateComp ("Textbox", "ModFolder");
SetProperty ("parent", "panel_right");
SetProperty ("position", -0.05, -0.18);
SetProperty ("localize", 0);

CreateComp ("Textbox", "ModDesc");
SetProperty ("parent", "panel_right");
SetProperty ("position", -0.46, -0.06);
SetProperty ("localize", 0);
SetProperty ("textbox.textbox_width", 480);

CreateComp ("Button", "Play");
SetProperty ("parent", "panel_right");
SetProperty ("position", -0.3, 0.42);
SetProperty ("button.ninepatch_width", 150);
SetProperty ("button.text", "Play");

CreateComp ("Button", "PublishMod");
SetProperty ("parent", "panel_right");
SetProperty ("position", 0, 0.42);
SetProperty ("button.ninepatch_width", 150);
SetProperty ("button.text", "Publish");

CreateComp ("Button", "Unsubscribe");
SetProperty ("parent", "panel_right");
SetProperty ("position", 0.3, 0.42);
SetProperty ("button.ninepatch_width", 150);
SetProperty ("button.text", "Unsubscribe");

-- The list's buttons.
CreateComp ("Button", "ApplyMods");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.4, 0.45);
SetProperty ("button.ninepatch_width", 170);
SetProperty ("button.text", "Apply Mods");

CreateComp ("Button", "DeactivateAll");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.24, 0.45);
SetProperty ("button.ninepatch_width", 170);
SetProperty ("button.text", "Disable all");

CreateComp ("Button", "RefreshList");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.08, 0.45);
SetProperty ("button.ninepatch_width", 170);
SetProperty ("button.text", "Refresh");

CreateComp ("Button", "ModdingTools");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.08, 0.45);
SetProperty ("button.ninepatch_width", 170);
SetProperty ("button.text", "Modding tools");

CreateComp ("Button", "StageEditor");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.24, 0.45);
SetProperty ("button.ninepatch_width", 170);
SetProperty ("button.text", "Stage editor");

CreateComp ("Button", "Back");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.4, 0.45);
SetProperty ("button.ninepatch_width", 170);
SetProperty ("button.text", "Back");
