#pragma once
// The four profile slots and the index ("<folder>/index.xml", "<folder>/0.xml" ... "3.xml",
// folder "user://profiles"): loading them at start-up, keeping one profile active, the settings
// and global values of the index, deciding what must be written (the writing is the profile
// saver's), and the profile functions of Lua and Squirrel scripts. Main thread.
#include <stdint.h>

class DMDatabase;
class Profile;
struct vq_event_t;

// Told when a profile becomes active or is created (the game implements it).
class ProfileChangeListener {
public:
    virtual ~ProfileChangeListener() {}
    virtual void OnProfileActivated(Profile* profile) = 0;
    virtual void OnProfileCreated(Profile* profile) = 0;
    // Draws the loading indicator around the current origin; true when it drew.
    virtual bool DrawLoadingProgress() { return false; }
    virtual void OnUserSignedOut() {}
};

class ProfileManager {
public:
    // Creates "ProfileSaving", registers the script functions (the Squirrel ones once the
    // data-manager group is there), reads USE_CLOUD, loads all profiles.
    static void Init();
    static void PostInit() {}
    // Saves what changed (SaveAllProfiles), writes the saves still waiting at once and waits for
    // the saver: quitting keeps the progress made since the last save.
    static void Shutdown();
    static void SetListener(ProfileChangeListener* listener);

    static int LoadAllProfiles();
    static Profile* CreateProfileAtIndex(int slot);
    static int DeleteProfile(Profile* profile);
    static Profile* GetProfileAtIndex(int slot);
    static Profile* GetActiveProfile();
    static void SetActiveProfile(Profile* profile);
    static int GetMaximumNumberOfProfiles() { return 4; }
    static int GetNumberOfUsedProfiles();

    // 0 when refused (mod level, autoplayer); else the index write's result when the index was
    // written, else 1.
    static int SaveAllProfiles();
    static void SaveGlobalValues();
    static bool IndexNeedsSaving();
    // Writes one database: on the saver thread (1 at once) or here (the write's result).
    static int SaveDatabase(DMDatabase* database);

    static const char* GetSetting(const char* name);
    static void SetSetting(const char* name, const char* text);
    static void RemoveSetting(const char* name);
    static const char* GetGlobalValue(const char* name);
    static void SetGlobalValue(const char* name, const char* text);
    static DMDatabase* GetIndexDatabase();

    static void SetReadyToLogInProfiles();
    // Asks for SaveAllProfiles at the next frame (CheckReadyToLogIn): what the player was just shown
    // (an unlock, a reward) reaches the disk through the saver within a frame, and the records of
    // one frame are written together.
    static void RequestSave();
    // Every frame: makes a requested save, counts play time (the fraction of a millisecond is
    // carried to the next frame).
    static void CheckReadyToLogIn(float dt);
    static int OnPlatformEvent(const vq_event_t* event);

    static bool UsesCloud();

    // The folder of the profile files ("user://profiles"; tests and fuzzers use mem://).
    static void SetFolder(const char* folder);
    static const char* GetFolder();

    // Back to the zero state of program start: profiles freed, nothing saved (tests).
    static void ResetForTests();
};
