#pragma once
// One profile slot: a data-manager database of categories (arrays), nodes and text attributes,
// the time played and whether it changed since it was last saved. Every subsystem reads and
// changes player data through these operations on the active profile. Main thread.
#include <stdint.h>

#include <string>

class DMDatabase;

class Profile {
public:
    explicit Profile(uint32_t slot);
    ~Profile();
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    const char* GetValue(const char* category, const char* node, const char* attribute) const;
    // Ignored for a null text or node; marks dirty only when the stored text changes.
    void SetValue(const char* category, const char* node, const char* attribute, const char* text);
    void SetValueFormatted(const char* category, const char* node, const char* attribute, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void AddTag(const char* category, const char* node);
    int RemoveValue(const char* category, const char* node);
    int RemoveAttribute(const char* category, const char* node, const char* attribute);
    int RemoveCategory(const char* category);
    int GetNodeCount(const char* category) const;
    bool NodeExists(const char* category, const char* node) const;
    bool IsValueAcknowledged(const char* category, const char* node) const;
    void SetValueAcknowledged(const char* category, const char* node, bool acknowledged);
    const char* GetValueByIndex(const char* category, int index, const char* attribute) const;
    const char* GetNodeIdByIndex(const char* category, int index) const;

    // STATS/<name>/int.
    void SetStatistic(const char* name, int32_t value);
    int32_t GetStatistic(const char* name) const;
    // Adds (saturating at the int range) and returns the new value; 0 writes nothing.
    int32_t ChangeStatistic(const char* name, int32_t delta);

    // "$profile.<category>.<node>.<attribute>": that value, or null (malformed texts reported).
    const char* QueryValue(const char* text) const;

    DMDatabase* GetDatabase() const { return database_; }
    // Loads "<folder>/<name>" (files or the cloud store); true when the slot counts as used.
    bool Load(const char* name);
    // An empty database for "<folder>/<name>", marked dirty.
    void CreateEmpty(const char* name);
    // Writes the profile when dirty ("Saving profile #%d"); true when a write was made or queued.
    bool SaveIfDirty();
    // Queues the deletion of the profile's file and of its timeline save files; releases the database.
    void DeleteFiles();
    // Gives the database back to the data manager's cache.
    void ReleaseDatabase();

    uint32_t GetSlot() const { return slot_; }
    bool IsDirty() const { return dirty_; }
    void SetDirty(bool dirty) { dirty_ = dirty; }
    int64_t GetTimePlayed() const { return time_played_; }
    void SetTimePlayed(int64_t milliseconds) { time_played_ = milliseconds; }
    const std::string& GetFileName() const { return file_name_; }
    // "<folder>/<file name>".
    std::string GetPath() const;

private:
    DMDatabase* database_ = nullptr;
    int64_t time_played_ = 0;  // milliseconds
    uint32_t slot_;
    bool dirty_ = false;
    std::string file_name_;
};
