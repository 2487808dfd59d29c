-- ui/background.lua: the backdrop under the loading screen, the start menu and the metagame: the
-- hero in flat shapes on a plate, with the logos. The screen's code (ScreenBackground) moves the
-- named parts every frame: the group slides aside while the menu is open, the pivots sway, the
-- shield arm hangs from "marker_cyber_arm_pivot" (and falls off after enough hits), the red mask
-- over the face flashes when the face is touched. "marker_face" and "kvorn_cyber_arm_lower" are
-- the touch areas. Children are placed in fractions of their parent's size from its centre.

-- using default named events script 'ui/background-events.lua'

local function Part(name, parent, x, y, width, height, r, g, b, a)
    CreateComp ("Rectangle", name);
    SetProperty ("interactive", 0);
    if parent then
        SetProperty ("parent", parent);
    end
    SetProperty ("position", x, y);
    SetProperty ("align", "CENTER");
    SetProperty ("rectangle.rect_width", width);
    SetProperty ("rectangle.rect_height", height);
    SetProperty ("color", r, g, b, a);
end

-- The plate's colour over the whole window, still: on a window that is not 16:9 the plate (which
-- drifts and zooms) stands in the 16:9 middle and this fills the rest.
Part ("bg_fill", nil, 0, 0, 1280, 720, 24 / 255, 40 / 255, 56 / 255, 1);
SetProperty ("align", "TOPLEFT");
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

-- The plate, a little larger than the display so that its drift never shows an edge.
Part ("bg", nil, 0.5, 0.5, 1400, 800, 24 / 255, 40 / 255, 56 / 255, 1);

-- The maker's logo (shown only under the loading screen at start-up) and the game's.
CreateComp ("Textbox", "Logo_Ostrel");
SetProperty ("interactive", 0);
SetProperty ("localize", 0);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "OSTREL WORKS");

CreateComp ("Textbox", "Logo");
SetProperty ("interactive", 0);
SetProperty ("localize", 0);
SetProperty ("position", 0.14, 0.1);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "KVORN");

-- The hero: an invisible frame whose children are his parts.
Part ("KvornGroup", nil, 0.9, 0.56, 400, 600, 0, 0, 0, 0);
Part ("bloom", "KvornGroup", 0, 0, 360, 520, 0.3, 0.55, 0.8, 0.12);
Part ("kvorn_torso", "KvornGroup", 0, 0.08, 170, 250, 0.22, 0.26, 0.32, 1);
Part ("bloom_torso", "kvorn_torso", 0, 0, 190, 270, 0.4, 0.7, 1, 0.1);
Part ("kvorn_head", "KvornGroup", 0, -0.28, 90, 104, 0.78, 0.62, 0.5, 1);
Part ("kvorn_visor", "kvorn_head", 0, -0.08, 70, 18, 0.2, 0.85, 0.95, 1);
Part ("kvorn_face_mask", "kvorn_head", 0, 0, 90, 104, 0.86, 0.12, 0.12, 1);
SetProperty ("alpha", 0);
Part ("marker_face", "KvornGroup", 0, -0.28, 90, 104, 0, 0, 0, 0);

-- The shield side: shoulder, the upper arm from its pivot, the lower arm with the shield.
Part ("kvorn_shoulder", "KvornGroup", -0.27, -0.14, 86, 64, 0.3, 0.34, 0.4, 1);
Part ("bloom_shoulder", "kvorn_shoulder", 0, 0, 100, 78, 0.4, 0.7, 1, 0.12);
Part ("marker_cyber_arm_upper_pivot", "KvornGroup", -0.29, -0.12, 4, 4, 0, 0, 0, 0);
Part ("kvorn_cyber_arm_upper", "marker_cyber_arm_upper_pivot", 0, 18, 46, 130, 0.55, 0.58, 0.62, 1);
Part ("bloom_arm_upper", "kvorn_cyber_arm_upper", 0, 0, 58, 142, 0.4, 0.7, 1, 0.12);
Part ("marker_cyber_arm_pivot", "KvornGroup", -0.29, 0.1, 4, 4, 0, 0, 0, 0);
Part ("kvorn_cyber_arm_lower", "marker_cyber_arm_pivot", 0, 18, 44, 140, 0.6, 0.63, 0.68, 1);
Part ("bloom_arm_lower", "kvorn_cyber_arm_lower", 0, 0, 56, 152, 0.4, 0.7, 1, 0.12);
Part ("kvorn_riot_shield", "kvorn_cyber_arm_lower", -0.9, 0.15, 120, 210, 0.12, 0.16, 0.22, 0.92);

-- The gun side.
Part ("marker_gun_arm_pivot", "KvornGroup", 0.27, -0.12, 4, 4, 0, 0, 0, 0);
Part ("kvorn_gun_arm", "marker_gun_arm_pivot", 0, 24, 42, 190, 0.28, 0.3, 0.36, 1);
Part ("bloom_gun", "kvorn_gun_arm", 0, 0.4, 56, 60, 1, 0.6, 0.2, 0.16);
