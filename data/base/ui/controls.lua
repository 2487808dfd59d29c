-- ui/controls.lua: the bindings of the gameplay actions on the keyboard and mouse (left column)
-- and on the gamepad (right column), the touch and aiming options and the stick dead zone.

-- using default named events script 'ui/controls-events.lua'

-- The bindings fill the window: an opaque backdrop hides the screen they were opened from (its tab
-- bar and quote would show round the panel's edges).
CreateComp ("Rectangle", "fader");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("color", 0.06, 0.07, 0.09, 1);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 1160, 680);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Title");
SetProperty ("position", 0.5, 0.08);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "CONTROLS");

CreateComp ("Textbox", "KeyboardTitle");
SetProperty ("position", 0.33, 0.13);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Keyboard and mouse");

CreateComp ("Textbox", "GamepadTitle");
SetProperty ("position", 0.52, 0.13);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Gamepad");

CreateComp ("Textbox", "Label_FIRE");
SetProperty ("position", 0.1, 0.190);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Fire");

CreateComp ("Button", "Key_FIRE");
SetProperty ("localize", 0);
SetProperty ("position", 0.33, 0.190);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Button", "PAD_Key_FIRE");
SetProperty ("localize", 0);
SetProperty ("position", 0.52, 0.190);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Textbox", "Label_SPECIAL");
SetProperty ("position", 0.1, 0.265);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Special ability");

CreateComp ("Button", "Key_SPECIAL");
SetProperty ("localize", 0);
SetProperty ("position", 0.33, 0.265);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Button", "PAD_Key_SPECIAL");
SetProperty ("localize", 0);
SetProperty ("position", 0.52, 0.265);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Textbox", "Label_RELOAD");
SetProperty ("position", 0.1, 0.340);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Reload");

CreateComp ("Button", "Key_RELOAD");
SetProperty ("localize", 0);
SetProperty ("position", 0.33, 0.340);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Button", "PAD_Key_RELOAD");
SetProperty ("localize", 0);
SetProperty ("position", 0.52, 0.340);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Textbox", "Label_USE");
SetProperty ("position", 0.1, 0.415);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Use");

CreateComp ("Button", "Key_USE");
SetProperty ("localize", 0);
SetProperty ("position", 0.33, 0.415);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Button", "PAD_Key_USE");
SetProperty ("localize", 0);
SetProperty ("position", 0.52, 0.415);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Textbox", "Label_MELEE");
SetProperty ("position", 0.1, 0.490);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Melee");

CreateComp ("Button", "Key_MELEE");
SetProperty ("localize", 0);
SetProperty ("position", 0.33, 0.490);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Button", "PAD_Key_MELEE");
SetProperty ("localize", 0);
SetProperty ("position", 0.52, 0.490);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Textbox", "Label_UP");
SetProperty ("position", 0.1, 0.565);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Up");

CreateComp ("Button", "Key_UP");
SetProperty ("localize", 0);
SetProperty ("position", 0.33, 0.565);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Textbox", "Label_DOWN");
SetProperty ("position", 0.1, 0.640);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Down");

CreateComp ("Button", "Key_DOWN");
SetProperty ("localize", 0);
SetProperty ("position", 0.33, 0.640);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Textbox", "Label_LEFT");
SetProperty ("position", 0.1, 0.715);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Left");

CreateComp ("Button", "Key_LEFT");
SetProperty ("localize", 0);
SetProperty ("position", 0.33, 0.715);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Textbox", "Label_RIGHT");
SetProperty ("position", 0.1, 0.790);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Right");

CreateComp ("Button", "Key_RIGHT");
SetProperty ("localize", 0);
SetProperty ("position", 0.33, 0.790);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 48);

-- The options; the screen sets the checkboxes from the settings after every click.
CreateComp ("Checkbox", "ShowVirtualControls");
SetProperty ("position", 0.66, 0.190);
SetProperty ("align", "VCENTER");
SetProperty ("checkbox.text", "Show the touch controls");

CreateComp ("Checkbox", "AutoAiming");
SetProperty ("position", 0.66, 0.265);
SetProperty ("align", "VCENTER");
SetProperty ("checkbox.text", "Aim automatically");

CreateComp ("Checkbox", "ShowAbilityButton");
SetProperty ("position", 0.66, 0.340);
SetProperty ("align", "VCENTER");
SetProperty ("checkbox.text", "Show the ability button");

CreateComp ("Checkbox", "ShowReloadButton");
SetProperty ("position", 0.66, 0.415);
SetProperty ("align", "VCENTER");
SetProperty ("checkbox.text", "Show the reload button");

CreateComp ("Checkbox", "ClipCursorToWindow");
SetProperty ("position", 0.66, 0.490);
SetProperty ("align", "VCENTER");
SetProperty ("checkbox.text", "Keep the pointer in the window");

CreateComp ("Checkbox", "DisableRightStickMelee");
SetProperty ("position", 0.66, 0.565);
SetProperty ("align", "VCENTER");
SetProperty ("checkbox.text", "No melee on the right stick");

CreateComp ("Textbox", "DeadzoneLabel");
SetProperty ("position", 0.66, 0.64);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Stick dead zone");

CreateComp ("Slider", "Deadzone");
SetProperty ("position", 0.78, 0.71);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "AssignInfo");
SetProperty ("position", 0.5, 0.855);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Press the key or button for the action. Escape cancels.");

CreateComp ("Button", "ResetDefaults");
SetProperty ("position", 0.3, 0.915);
SetProperty ("button.ninepatch_height", 48);
SetProperty ("button.text", "Defaults");

CreateComp ("Button", "Back");
SetProperty ("position", 0.7, 0.915);
SetProperty ("button.ninepatch_height", 48);
SetProperty ("button.text", "Back");
