-- ui/editor/StageEditorEditKeyValues.lua: the key values of a stage object, of the stage or of a path
-- point: a title, the column headings (whose places the generated rows copy), the rows' aligner,
-- one add button per value type and "Back".

-- using default named events script 'ui/editor/StageEditorEditKeyValues-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.5);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 1040, 640);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "StageObjectName");
SetProperty ("parent", "panel");
SetProperty ("position", 0, -0.46);
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);

CreateComp ("Marker", "TitleGroup");
SetProperty ("parent", "panel");
SetProperty ("position", -0.2, -0.38);
SetProperty ("align", "VCENTER");
SetProperty ("marker.area_width", 640);
SetProperty ("marker.area_height", 30);

CreateComp ("Textbox", "TitleId");
SetProperty ("parent", "TitleGroup");
SetProperty ("position", 0, 0);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Name");

CreateComp ("Textbox", "TitleType");
SetProperty ("parent", "TitleGroup");
SetProperty ("position", 0.4, 0);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Type");

CreateComp ("Textbox", "TitleValue");
SetProperty ("parent", "TitleGroup");
SetProperty ("position", 0.62, 0);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Value");

CreateComp ("Textbox", "TitleDelete");
SetProperty ("parent", "TitleGroup");
SetProperty ("position", 1.02, 0);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Aligner", "ValueAligner");
SetProperty ("parent", "panel");
SetProperty ("position", -0.2, -0.33);
SetProperty ("aligner.layout", "STACK");
SetProperty ("aligner.area_width", 640);
SetProperty ("aligner.automatic_area_height", 1);
SetProperty ("aligner.min_padding", 2);

CreateComp ("Button", "Add_BOOLEAN");
SetProperty ("parent", "panel");
SetProperty ("position", -0.38, -0.36);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 34);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Add boolean");

CreateComp ("Button", "Add_FLOAT");
SetProperty ("parent", "panel");
SetProperty ("position", -0.38, -0.295);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 34);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Add float");

CreateComp ("Button", "Add_INTEGER");
SetProperty ("parent", "panel");
SetProperty ("position", -0.38, -0.23);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 34);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Add integer");

CreateComp ("Button", "Add_STRING");
SetProperty ("parent", "panel");
SetProperty ("position", -0.38, -0.165);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 34);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Add string");

CreateComp ("Button", "Add_STAGE_OBJECT_REFERENCE");
SetProperty ("parent", "panel");
SetProperty ("position", -0.38, -0.1);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 34);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Add stage object reference");

CreateComp ("Button", "Add_BITMAP");
SetProperty ("parent", "panel");
SetProperty ("position", -0.38, -0.035);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 34);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Add bitmap");

CreateComp ("Button", "Add_SOUND");
SetProperty ("parent", "panel");
SetProperty ("position", -0.38, 0.03);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 34);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Add sound");

CreateComp ("Button", "Add_ACTOR_TYPE");
SetProperty ("parent", "panel");
SetProperty ("position", -0.38, 0.095);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 34);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Add actor type");

CreateComp ("Button", "Add_PARTICLE_EFFECT");
SetProperty ("parent", "panel");
SetProperty ("position", -0.38, 0.16);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 34);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Add particle effect");

CreateComp ("Button", "Add_POSITION");
SetProperty ("parent", "panel");
SetProperty ("position", -0.38, 0.225);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 34);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Add position");

CreateComp ("Button", "Add_PATH");
SetProperty ("parent", "panel");
SetProperty ("position", -0.38, 0.29);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 34);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Add path");

CreateComp ("Button", "Back");
SetProperty ("parent", "panel");
SetProperty ("position", 0.38, 0.44);
SetProperty ("button.ninepatch_width", 180);
SetProperty ("button.ninepatch_height", 44);
SetProperty ("button.text", "Back");
