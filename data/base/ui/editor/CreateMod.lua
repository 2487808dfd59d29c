-- ui/editor/CreateMod.lua: a new mod's folder name, title, author and description, its tags, and
-- the buttons that create the mod's folder, open the stage editor on its launch stage, name the
-- mods folder and open the modding guide. Each caption and its edit box are centred on one line.

-- using default named events script 'ui/editor/CreateMod-events.lua'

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
SetProperty ("textbox.text", "Create a mod");

CreateComp ("Textbox", "FolderLabel");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.46, -0.34);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Folder name");

CreateComp ("Editbox", "ModFolder");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.1, -0.34);
SetProperty ("align", "VCENTER");
SetProperty ("localize", 0);
SetProperty ("editbox.font", "fonts/medium.mft");
SetProperty ("editbox.max_chars", 64);
SetProperty ("editbox.ninepatch_width", 480);
SetProperty ("editbox.ninepatch_height", 44);

CreateComp ("Textbox", "TitleLabel");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.46, -0.24);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Title");

CreateComp ("Editbox", "ModTitle");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.1, -0.24);
SetProperty ("align", "VCENTER");
SetProperty ("localize", 0);
SetProperty ("editbox.font", "fonts/medium.mft");
SetProperty ("editbox.max_chars", 200);
SetProperty ("editbox.ninepatch_width", 480);
SetProperty ("editbox.ninepatch_height", 44);

CreateComp ("Textbox", "AuthorLabel");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.46, -0.14);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Author");

CreateComp ("Editbox", "ModAuthor");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.1, -0.14);
SetProperty ("align", "VCENTER");
SetProperty ("localize", 0);
SetProperty ("editbox.font", "fonts/medium.mft");
SetProperty ("editbox.max_chars", 200);
SetProperty ("editbox.ninepatch_width", 480);
SetProperty ("editbox.ninepatch_height", 44);

CreateComp ("Textbox", "DescLabel");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.46, -0.04);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Description");

CreateComp ("Editbox", "ModDesc");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.1, -0.04);
SetProperty ("align", "VCENTER");
SetProperty ("localize", 0);
SetProperty ("editbox.font", "fonts/medium.mft");
SetProperty ("editbox.max_chars", 1000);
SetProperty ("editbox.ninepatch_width", 480);
SetProperty ("editbox.ninepatch_height", 44);

CreateComp ("Checkbox", "Tag_LEVEL");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.4, 0.1);
SetProperty ("checkbox.text", "Level");
SetProperty ("checkbox.toggle_value_on_click", 1);

CreateComp ("Checkbox", "Tag_STANDALONE");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.1, 0.1);
SetProperty ("checkbox.text", "Standalone");
SetProperty ("checkbox.toggle_value_on_click", 1);

CreateComp ("Checkbox", "Tag_WEAPONS");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.2, 0.1);
SetProperty ("checkbox.text", "Weapons");
SetProperty ("checkbox.toggle_value_on_click", 1);

CreateComp ("Button", "CreateMod");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.25, 0.22);
SetProperty ("button.ninepatch_width", 280);
SetProperty ("button.text", "Create mod");
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Button", "OpenStageEditorForPreview");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.25, 0.22);
SetProperty ("button.ninepatch_width", 280);
SetProperty ("button.text", "Edit launch stage");
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Button", "OpenMyDocuments");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.25, 0.32);
SetProperty ("button.ninepatch_width", 280);
SetProperty ("button.text", "Mods folder");
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Button", "OpenWebsite");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.25, 0.32);
SetProperty ("button.ninepatch_width", 280);
SetProperty ("button.text", "Modding guide");
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Button", "Back");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, 0.42);
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.text", "Back");
SetProperty ("button.ninepatch_height", 48);
