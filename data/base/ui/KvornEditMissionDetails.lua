-- ui/KvornEditMissionDetails.lua: the stage editor's mission texts, one edit box each, its caption
-- centred on the box's line.

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 760, 560);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Title");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.45);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Mission details");

CreateComp ("Textbox", "NameLabel");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.46, -0.34);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Name");

CreateComp ("Editbox", "eb_Name");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.1, -0.34);
SetProperty ("align", "VCENTER");
SetProperty ("editbox.font", "fonts/medium.mft");
SetProperty ("editbox.max_chars", 200);
SetProperty ("editbox.ninepatch_width", 420);
SetProperty ("editbox.ninepatch_height", 40);

CreateComp ("Textbox", "DescLabel");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.46, -0.24);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Description");

CreateComp ("Editbox", "eb_Desc");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.1, -0.24);
SetProperty ("align", "VCENTER");
SetProperty ("editbox.font", "fonts/medium.mft");
SetProperty ("editbox.max_chars", 1000);
SetProperty ("editbox.ninepatch_width", 420);
SetProperty ("editbox.ninepatch_height", 40);

CreateComp ("Textbox", "LocationLabel");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.46, -0.14);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Location");

CreateComp ("Editbox", "eb_Location");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.1, -0.14);
SetProperty ("align", "VCENTER");
SetProperty ("editbox.font", "fonts/medium.mft");
SetProperty ("editbox.max_chars", 200);
SetProperty ("editbox.ninepatch_width", 420);
SetProperty ("editbox.ninepatch_height", 40);

CreateComp ("Textbox", "MainObjectiveLabel");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.46, -0.04);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Main objective");

CreateComp ("Editbox", "eb_MainObjective");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.1, -0.04);
SetProperty ("align", "VCENTER");
SetProperty ("editbox.font", "fonts/medium.mft");
SetProperty ("editbox.max_chars", 200);
SetProperty ("editbox.ninepatch_width", 420);
SetProperty ("editbox.ninepatch_height", 40);

CreateComp ("Textbox", "MedalsLabel");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.46, 0.06);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Medals");

CreateComp ("Editbox", "eb_Medals_0");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.1, 0.06);
SetProperty ("align", "VCENTER");
SetProperty ("editbox.font", "fonts/medium.mft");
SetProperty ("editbox.max_chars", 200);
SetProperty ("editbox.ninepatch_width", 420);
SetProperty ("editbox.ninepatch_height", 40);

CreateComp ("Editbox", "eb_Medals_1");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.1, 0.14);
SetProperty ("align", "VCENTER");
SetProperty ("editbox.font", "fonts/medium.mft");
SetProperty ("editbox.max_chars", 200);
SetProperty ("editbox.ninepatch_width", 420);
SetProperty ("editbox.ninepatch_height", 40);

CreateComp ("Editbox", "eb_Medals_2");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.1, 0.22);
SetProperty ("align", "VCENTER");
SetProperty ("editbox.font", "fonts/medium.mft");
SetProperty ("editbox.max_chars", 200);
SetProperty ("editbox.ninepatch_width", 420);
SetProperty ("editbox.ninepatch_height", 40);

CreateComp ("Editbox", "eb_Medals_3");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.1, 0.30);
SetProperty ("align", "VCENTER");
SetProperty ("editbox.font", "fonts/medium.mft");
SetProperty ("editbox.max_chars", 200);
SetProperty ("editbox.ninepatch_width", 420);
SetProperty ("editbox.ninepatch_height", 40);

CreateComp ("Button", "OK");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, 0.44);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "OK");
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.ninepatch_height", 44);
