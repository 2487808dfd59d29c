-- ui/editor/PublishMod.lua: what will be published (id, folder, title, author, description, tags,
-- preview), the visibility, whether to subscribe after the upload, and the buttons.

-- using default named events script 'ui/editor/PublishMod-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 900, 600);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Heading");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.45);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Publish a mod");

local fields = { {"ModId", "Id"}, {"ModFolder", "Folder"}, {"ModTitle", "Title"}, {"ModAuthor", "Author"},
                 {"ModDesc", "Description"}, {"ModTags", "Tags"} };
for i, f in ipairs (fields) do
    CreateComp ("Textbox", f[1] .. "Label");
    SetProperty ("parent", "Panel");
    SetProperty ("position", -0.46, -0.42 + i * 0.08);
    SetProperty ("textbox.text", f[2]);

    CreateComp ("Textbox", f[1]);
    SetProperty ("parent", "Panel");
    SetProperty ("position", -0.26, -0.42 + i * 0.08);
    SetProperty ("localize", 0);
    SetProperty ("textbox.textbox_width", 420);
    SetProperty ("textbox.fit_inside_textbox", 1);
end

CreateComp ("Image", "ModPreview");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.34, -0.2);
SetProperty ("align", "CENTER");
SetProperty ("image.forced_width", 256);
SetProperty ("image.forced_height", 144);
SetProperty ("interactive", 0);

CreateComp ("Textbox", "VisibilityLabel");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.46, 0.14);
SetProperty ("textbox.text", "Visibility");

CreateComp ("DropDownList", "Visibility");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.26, 0.14);
SetProperty ("drop_down_list.bm_ninepatch", "ui/gfx/dropdown-9patch.png");
SetProperty ("drop_down_list.ninepatch_margin", 12);
SetProperty ("drop_down_list.ninepatch_width", 200);
SetProperty ("drop_down_list.font", "fonts/medium.mft");
SetProperty ("drop_down_list.padding_top", 8);
SetProperty ("drop_down_list.padding_bottom", 8);
SetProperty ("drop_down_list.padding_left", 12);
SetProperty ("drop_down_list.padding_right", 12);

CreateComp ("Checkbox", "SubscribeAfterUpload");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.1, 0.14);
SetProperty ("checkbox.text", "Subscribe after upload");
SetProperty ("checkbox.toggle_value_on_click", 1);
SetProperty ("checkbox.value", 1);

local buttons = { {"Refresh", "Refresh", -0.3}, {"OpenModFolder", "Mods folder", -0.1}, {"Validate", "Validate", 0.1},
                  {"Publish", "Publish", 0.3} };
for _, b in ipairs (buttons) do
    CreateComp ("Button", b[1]);
    SetProperty ("parent", "Panel");
    SetProperty ("position", b[3], 0.3);
    SetProperty ("align", "CENTER");
    SetProperty ("button.ninepatch_width", 170);
    SetProperty ("button.text", b[2]);
end

CreateComp ("Button", "Back");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, 0.43);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.text", "Back");
