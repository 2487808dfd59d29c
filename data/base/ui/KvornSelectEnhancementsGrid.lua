-- ui/KvornSelectEnhancementsGrid.lua: every enhancement of the catalogue (the Cyberware tab's "All
-- enhancements"): a grid of cells, six to a row, beside the info panel of the one under the cursor,
-- with the credits and medals and Close. It installs nothing: the groups' own grids hold the slots.

-- using default named events script 'ui/KvornSelectEnhancementsGrid-events.lua'

-- The screen covers the screen: an opaque backdrop under everything (nothing below is drawn).
CreateComp ("Rectangle", "Backdrop");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("color", 0.06, 0.07, 0.09, 1);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 980, 600);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Emitter", "emitter");
SetProperty ("position", 0, 0);
SetProperty ("interactive", 0);

-- Room for 24 cells (the catalogue holds 18): 108 pixels apart across, 102 down, each 96 x 88; the
-- first column stands clear of the panel's frame.
for n = 0, 23 do
    CreateComp ("Button", "Enhancement_" .. n);
    SetProperty ("localize", 0);
    SetProperty ("parent", "panel");
    SetProperty ("position", -0.42 + (n % 6) * 0.11, -0.30 + math.floor (n / 6) * 0.17);
    SetProperty ("align", "CENTER");
    SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
    SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
    SetProperty ("button.text", "");
    SetProperty ("custom_draw", 1);
    SetProperty ("button.ninepatch_width", 96);
    SetProperty ("button.ninepatch_height", 88);
end

-- The info panel's ground (the screen fades its alpha in): a shade of the panel, not a black hole.
CreateComp ("Rectangle", "marker_info");
SetProperty ("parent", "panel");
SetProperty ("position", 0.34, -0.1);
SetProperty ("align", "CENTER");
SetProperty ("color", 0.1, 0.13, 0.18, 0);
SetProperty ("rectangle.rect_width", 300);
SetProperty ("rectangle.rect_height", 320);
SetProperty ("interactive", 0);

CreateComp ("Rectangle", "EnhancementIcon");
SetProperty ("parent", "marker_info");
SetProperty ("position", 0, -0.3);
SetProperty ("align", "CENTER");
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("rectangle.rect_width", 64);
SetProperty ("rectangle.rect_height", 64);
SetProperty ("interactive", 0);
SetProperty ("custom_draw", 1);

CreateComp ("Textbox", "EnhancementName");
SetProperty ("parent", "marker_info");
SetProperty ("localize", 0);
SetProperty ("position", 0, -0.05);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 280);

CreateComp ("Textbox", "EnhancementDesc");
SetProperty ("parent", "marker_info");
SetProperty ("localize", 0);
SetProperty ("position", 0, 0.12);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 280);

CreateComp ("Textbox", "EnhancementLocked");
SetProperty ("parent", "marker_info");
SetProperty ("localize", 0);
SetProperty ("position", 0, 0.30);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 280);

CreateComp ("Textbox", "NumCredits");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.30, -0.44);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "NumMedals");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.44, -0.44);
SetProperty ("align", "CENTER");

-- Narrower than the default button, inside the panel's bottom-right corner.
CreateComp ("Button", "Close");
SetProperty ("parent", "panel");
SetProperty ("position", 0.36, 0.44);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.text", "Close");
