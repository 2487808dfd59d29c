-- ui/gallery/lists.lua

-- using default named events script 'ui/gallery/lists-events.lua'

-- Left: a name to type and a list of levels (filled by OnLoad).
CreateComp ("Editbox", "Name");
SetProperty ("position", 0.03, 0.1);
SetProperty ("editbox.bm_panel", "ui/gfx/editbox-9patch.png");
SetProperty ("editbox.bm_cursor", "ui/gfx/caret.png");
SetProperty ("editbox.ninepatch_width", 300);
SetProperty ("editbox.ninepatch_height", 48);
SetProperty ("editbox.ninepatch_margin", 12);
SetProperty ("editbox.font", "fonts/medium.mft");
SetProperty ("editbox.padding", 12);
SetProperty ("editbox.max_chars", 8);

CreateComp ("Listbox", "Levels");
SetProperty ("position", 0.03, 0.22);
SetProperty ("listbox.bm_frame", "ui/gfx/listbox-frame.png");
SetProperty ("listbox.content_size", 300, 420);
SetProperty ("listbox.bm_selection", "ui/gfx/listbox-selection.png");
SetProperty ("listbox.font", "fonts/medium.mft");
SetProperty ("listbox.ninepatch_margin", 16);

-- Middle: a quality choice whose open list lies over the map below it, and a map larger than its
-- view, clipped to it.
CreateComp ("DropDownList", "Quality");
SetProperty ("position", 0.3, 0.1);
SetProperty ("drop_down_list.bm_ninepatch", "ui/gfx/dropdown-9patch.png");
SetProperty ("drop_down_list.ninepatch_margin", 12);
SetProperty ("drop_down_list.ninepatch_width", 300);
SetProperty ("drop_down_list.font", "fonts/medium.mft");
SetProperty ("drop_down_list.line[0]", "LOW", "Low");
SetProperty ("drop_down_list.line[1]", "MEDIUM", "Medium");
SetProperty ("drop_down_list.line[2]", "HIGH", "High");
SetProperty ("drop_down_list.line[3]", "ULTRA", "Ultra");

CreateComp ("TouchField", "Map");
SetProperty ("position", 0.3, 0.2);
SetProperty ("touchfield.area_width", 480);
SetProperty ("touchfield.area_height", 360);
SetProperty ("touchfield.content_width", 2000);
SetProperty ("touchfield.content_height", 2000);
SetProperty ("touchfield.clip_children", true);

-- Thirty tiles of 256 x 256 that take presses (a press on one may still drag the map) over the content, 330 apart across and 390 down (positions are
-- fractions of the 480 x 360 view).
for row = 0, 4 do
    for column = 0, 5 do
        CreateComp ("Image", "Tile_" .. (row * 6 + column));
        SetProperty ("parent", "Map");
        SetProperty ("position", (column * 330 + 20) / 480, (row * 390 + 20) / 360);
        SetProperty ("scale", 4);
        SetProperty ("interactive", 1);
        SetProperty ("image.bitmap", "ui/gfx/map-tile.png");
    end
end

-- Right: a flag in the wind, three pages and a route.
CreateComp ("WarpGrid", "Flag");
SetProperty ("position", 0.75, 0.12);
SetProperty ("scale", 3);
SetProperty ("warpgrid.bitmap", "ui/gfx/flag.png");
SetProperty ("warpgrid.warp_type", "WIND");
SetProperty ("warpgrid.warp_target_pos", 0, 48);
SetProperty ("warpgrid.warp_power", 8);

CreateComp ("TouchGrid", "Pages");
SetProperty ("position", 0.72, 0.5);
SetProperty ("touchgrid.step_size_axis_x", 120);
SetProperty ("touchgrid.step_size_axis_y", 40);
SetProperty ("touchgrid.num_steps_axis_x", 3);
SetProperty ("touchgrid.axis_y_enabled", 0);

for page = 0, 2 do
    CreateComp ("Textbox", "Page_" .. page);
    SetProperty ("parent", "Pages");
    SetProperty ("localize", 0);
    SetProperty ("position", page, 0);
    SetProperty ("textbox.text", "Page " .. (page + 1));
end

CreateComp ("Path", "Route");
SetProperty ("position", 0.72, 0.65);
SetProperty ("path.point", 0, 0);
SetProperty ("path.point", 120, 0);
SetProperty ("path.point", 120, 80);

CreateComp ("Button", "Back");
SetProperty ("position", 0.86, 0.92);
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.text", "Back");
