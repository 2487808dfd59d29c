/*
 * Holds a constant table that pairs feature tokens with a one-line description, and answers two
 * questions from it: what the entries are, and whether a given text is one of the names. Both
 * functions read the same array, so a new row shows up in the listing and in the name test without
 * any other change here. Nothing writes to the table and no other state is kept, so there is no
 * lock and no call that must come first. Which features are switched on plays no part: the stored
 * feature texts are not consulted.
 */
#include "core/FeatureNames.h"

#include <string.h>

namespace {

// clang-format off
const vq_feature_name_t kFeatureNames[] = {
    {"ACCOUNT_MANAGEMENT", "account sign-in screens of console platforms (no accounts on Linux)"},
    {"ACCOUNT_MANAGEMENT_NO_INTERACTION", "with ACCOUNT_MANAGEMENT: sign in without asking the player"},
    {"ACHIEVEMENTS", "achievements: chosen service, notifications and the achievements screen"},
    {"ALLOW_MULTIPLE_PROGRAM_INSTANCES", "lets a second copy of the game run beside the first"},
    {"ANALYST", "analytics events (variant level only; nothing is sent from Linux)"},
    {"ANALYST_LOCAL_STORE", "appends the analytics events to a play log in the user folder"},
    {"ANNOUNCEMENTS", "shows announcement pictures on the main menu"},
    {"ANNOUNCEMENTS_IN_METAGAME", "shows announcements in the hub too"},
    {"AUTOSCALE", "scales the screens from the reference resolution to the window"},
    {"AUTOSCALE_RETAIN_ASPECT_RATIO", "with AUTOSCALE: keeps the aspect ratio (bars on the sides)"},
    {"AUTO_TESTING_HUMAN_PARITY", "automatic player at a person's means (health, loadout, reaction)"},
    {"AUTO_TESTING_MODE", "automatic players play the missions of --autotest-missions"},
    {"AUTO_TESTING_SKIP_LEVELS", "with AUTO_TESTING_MODE: leaves every level after a few seconds"},
    {"CAMERA_VIEW_DISTANCE_080", "game camera at 80 % of its distance"},
    {"CAMERA_VIEW_DISTANCE_090", "game camera at 90 % of its distance"},
    {"CLOUD", "the platform's cloud store for profiles (a local folder on Linux)"},
    {"CONSOLE_CONTROLS", "control hints and defaults of a console pad"},
    {"CONSOLE_OVERLAY", "developer mode: the latest log lines over the picture"},
    {"DEBUG_DRAW_BLACK_SCREEN_INSTEAD_OF_PROGRAM", "draws black frames instead of the program (render cost)"},
    {"DEVELOPER_MODE", "developer mode (set by --developer or prog.xml, not by this list)"},
    {"DEVELOPER_SHOW_BUILD_INFO", "shows the build's version and date in a corner"},
    {"DISABLE_MODEL_CONTAINERS", "developer mode writes no model containers"},
    {"DISABLE_REFERENCE_COUNTING", "keeps bitmaps and sounds loaded whatever their reference counts"},
    {"DISABLE_REFERENCE_COUNT_ERROR_POPUPS", "logs reference count errors without a popup"},
    {"DISABLE_VSYNC", "presents without waiting for the display"},
    {"DRAW_SOUND_CHANNELS", "developer mode: draws the sound channels in use"},
    {"DRAW_STILL_FRAMES", "draws every frame, even when the picture did not change"},
    {"EPIC", "an outside store module (not supported on Linux: reports an error)"},
    {"FAST_FORWARD", "screens fast-forward as in AUTO_TESTING_MODE; the speed keys P and Q work"},
    {"FIXED_LOGNAME", "in developer mode too, the log file keeps one name, overwritten each run"},
    {"FREE_RESOLUTION", "lets the window take any size, not only the listed resolutions"},
    {"GALAXY", "an outside store module (not supported on Linux: reports an error)"},
    {"GAMEPAD_INTERFACE", "deprecated (warns): control_interfaces=\"GAMEPAD\" in prog.xml instead"},
    {"GAME_CENTER", "the platform's game service for achievements and leaderboards"},
    {"GRAB_SPLASH", "screenshots are saved as PNG rather than JPEG"},
    {"HIDE_ACHIEVEMENT_NOTIFICATIONS", "earns achievements without showing their notification"},
    {"HIDE_COOP", "leaves out the co-op part of a mission's opening"},
    {"HIDE_CURSOR", "hides the mouse cursor"},
    {"HIDE_UI_SELECTOR_UNTIL_INPUT", "the screens' selector shows only after a key or pad input"},
    {"LEADERBOARDS", "leaderboards: chosen service and the leaderboard screens"},
    {"LOCAL_IOS_LEADERBOARDS", "the host's local leaderboards (a file in the user folder)"},
    {"LOCAL_LEADERBOARDS", "the engine's local leaderboards (a file in the user folder)"},
    {"LOCAL_NOTIFICATIONS", "local notifications (a file in the user folder on Linux)"},
    {"LOGS_IN_WORKING_DIR", "writes the log file into the data folder instead of the logs folder"},
    {"LOW_INITIAL_VOLUME", "starts with the sound and music volumes low"},
    {"MOBILE", "phone settings: larger UI, slower enemy shots"},
    {"MODS", "the main menu's Mods button and mods enabled at start"},
    {"MOUSE_INTERFACE", "deprecated (warns): control_interfaces=\"MOUSE\" in prog.xml instead"},
    {"NEWS", "fetches the news feed (only with an address set in the game settings)"},
    {"NORMAL_SPEED", "keeps real-time speed in AUTO_TESTING_MODE or FAST_FORWARD"},
    {"NO_ACHIEVEMENT_SYNCING_ON_AUTHENTICATION", "does not send earned achievements again at sign-in"},
    {"NO_EXTERNAL_LINKS", "no news, web links or rating requests"},
    {"NO_INGAME_SAVE", "missions cannot be saved and resumed midway"},
    {"NO_MULTITHREADED_LOADING", "loads stages on the main thread"},
    {"NO_MULTITHREADED_SAVING", "saves profiles on the main thread"},
    {"NO_POPUPS", "alerts go to the log only, never to a message box"},
    {"NO_SOUND", "runs silent: the null sound back end, no sound device opened"},
    {"PRINT_REFERENCE_COUNT_CHANGES", "logs every bitmap and sound reference count change"},
    {"PS_VITA_CONTROLS", "the handheld console's button layout"},
    {"REGISTER_FOR_LOCAL_NOTIFICATIONS_ON_LAUNCH", "asks for notification rights at start"},
    {"SCREENSHOT_HISTORY", "keeps the screenshots taken this run for the developer tools"},
    {"SEND_ACHIEVEMENTS_MULTIPLE_TIMES", "sends an achievement each time it is earned"},
    {"SHOW_FPS", "the frame counter (developer mode shows it too)"},
    {"SHOW_INFO", "developer mode: the information panel of F6, always"},
    {"SHOW_MOTD_ON_START", "shows the message of the day when the main menu opens"},
    {"SHOW_RATING_DIALOGUE", "asks for a rating after ten medals"},
    {"SIMULATED_CLOUD", "the cloud store simulated in the user folder"},
    {"SIMULATED_LEADERBOARDS", "leaderboards simulated in the user folder"},
    {"SIMULATED_SOCIAL", "the social service simulated (nothing leaves the machine)"},
    {"STAGE_EDITOR", "the stage editor (Alt+E in a stage) and its output folder"},
    {"START_FULLSCREEN", "starts in full screen"},
    {"STEAM", "an outside store module (not supported on Linux: reports an error)"},
    {"STOP_AT_LOADING_SCREEN", "stays on the first loading screen (for looking at it)"},
    {"TEST_EXTENSIONS", "the test extension calls outside developer mode"},
    {"TEST_NEWS", "developer mode: the news fetcher's test feed"},
    {"TOUCH_GAMEPAD", "the touch controls fade out while a pad is in use"},
    {"TRACE_CLOCK", "logs the game time the frames advanced, each quarter second"},
    {"TRACE_PLAYER", "logs the hero's place, foes, fire button, shots, pick-ups, births and deaths"},
    {"TREVASK", "the partner service's notices before missions (none on Linux)"},
    {"TROPHIES", "the console platforms' trophies (set by the platform)"},
    {"USE_CLOUD", "profiles are kept in the cloud store as well"},
    {"VIRTUAL_CONTROLS", "the touch controls: sticks and buttons on the screen"},
};
// clang-format on

}  // namespace

// Hands out the table itself, not a copy. It has static storage, so the pointer stays valid while
// the program runs and the caller must not free it. No null entry marks the end, so a caller that
// walks the entries needs the count; one that passes null for it still gets the pointer.
const vq_feature_name_t* VQI_GetFeatureNames(int* count) {
    // The division yields the number of rows only because the array itself is in scope here. The
    // same expression on the returned pointer would measure the pointer instead, which is why the
    // count is passed out separately. It follows the table as rows are added or removed, and the
    // cast fits the int that callers receive.
    if (count) *count = (int)(sizeof kFeatureNames / sizeof kFeatureNames[0]);
    // The array decays to a pointer to its first entry, so valid indexes run from 0 to count - 1.
    return kFeatureNames;
}

// Tests one bare token against the names in the table. True means that the name is listed, not
// that the feature is on or has an effect: EPIC gives true although its description says it is
// unsupported on Linux, and so does GAMEPAD_INTERFACE, which is described as deprecated. A whole
// feature text has to be cut into its tokens first, since "MOBILE,MODS" as one string equals no
// entry.
bool VQI_IsKnownFeatureName(const char* name) {
    // The null test has to come before the dereference, and strcmp below must not be given null
    // either. An empty token is answered here without a search, just as VQI_HasFeature gives 0 for
    // one.
    if (!name || !*name) return false;
    // A plain walk from the first row, so the result does not depend on the order of the rows and
    // a new name may go anywhere. A name listed twice would change nothing, because the first
    // match ends the search. An unknown name costs a comparison with every row.
    for (const vq_feature_name_t& feature : kFeatureNames) {
        // The whole string must match, including case: "AUTOSCALE" is found as its own row and not
        // through AUTOSCALE_RETAIN_ASPECT_RATIO, while "AUTO", "autoscale" and " AUTOSCALE" with a
        // leading blank are all unknown. Nothing is trimmed or folded, so the caller passes the
        // token without separators.
        if (strcmp(feature.name, name) == 0) return true;
    }
    // Reached only after every row has been compared without a match.
    return false;
}
