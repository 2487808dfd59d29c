-- ui/fw/exit-confirmation.lua: asked before the game closes ("Yes" is selected).

-- using default named events script 'ui/fw/exit-confirmation-events.lua'

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 420, 200);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Question");
SetProperty ("parent", "Panel");
SetProperty ("localize", 0);
SetProperty ("position", 0, -0.25);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Quit KVORN?");

CreateComp ("Button", "Yes");
SetProperty ("parent", "Panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.25, 0.2);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 160);
SetProperty ("button.text", "Yes");

CreateComp ("Button", "No");
SetProperty ("parent", "Panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.25, 0.2);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 160);
SetProperty ("button.text", "No");

SetActiveScreenProperty ("selector_on_enter", "Yes");
