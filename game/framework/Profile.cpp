/*
 * Player data sits in a database of text attributes, which Load fills from storage or CreateEmpty
 * starts from nothing; until one of them has run, reads give null or 0 and writes are dropped.
 * Edits made through SetValue and the Remove methods set a dirty flag, which SaveIfDirty turns
 * into a write through ProfileManager. Played time is kept apart from the database as a number and
 * becomes text just before a save. Statistics, acknowledgements and tags are plain attributes with
 * fixed names, built on the same few calls.
 */
#include "framework/Profile.h"

#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/Log.h"
#include "core/PlatformServices.h"
#include "data/DataManager.h"
#include "data/SaveScrambler.h"
#include "filesystem/FileSystemService.h"
#include "framework/GameManager.h"
#include "framework/ProfileFiles.h"
#include "framework/ProfileManager.h"
#include "framework/ProfileSaver.h"

namespace {

const char kInfo[] = "!INFO";
const char kStats[] = "STATS";
// Longest part of a "$profile.category.node.attribute" query.
const size_t kMaxQueryPart = 126;

}  // namespace

Profile::Profile(uint32_t slot) : slot_(slot) {}

Profile::~Profile() { ReleaseDatabase(); }

// The folder is looked up at each call, so a path built before ProfileManager::SetFolder differs
// from one built after it.
std::string Profile::GetPath() const { return std::string(ProfileManager::GetFolder()) + "/" + file_name_; }

// Clearing the pointer makes a second call do nothing, which the destructor relies on after
// DeleteFiles. The file name stays, so GetPath still works.
void Profile::ReleaseDatabase() {
    if (!database_) return;
    DataManager::ReleaseDatabase(database_);
    database_ = nullptr;
}

const char* Profile::GetValue(const char* category, const char* node, const char* attribute) const {
    if (!database_ || !category || !node || !attribute) return nullptr;
    return database_->GetValue(category, node, attribute);
}

void Profile::SetValue(const char* category, const char* node, const char* attribute, const char* text) {
    if (!database_ || !text || !node || !category || !attribute) return;
    // An absent attribute gives null here, so storing an empty text for the first time still
    // counts as a change. An equal text returns early and costs no save.
    const char* old = database_->GetValue(category, node, attribute);
    if (old && strcmp(old, text) == 0) return;
    database_->SetValue(category, node, attribute, text);
    dirty_ = true;
}

// The formatted text is cut at 1023 characters. Category and attribute are checked for null in
// SetValue.
void Profile::SetValueFormatted(const char* category, const char* node, const char* attribute, const char* format,
                                ...) {
    if (!format || !node) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    SetValue(category, node, attribute, text);
}

void Profile::AddTag(const char* category, const char* node) { SetValue(category, node, "tag", "1"); }

// Takes out the whole node with its attributes, not a single value. The profile counts as changed
// as soon as the category exists, whether or not the node was in it.
int Profile::RemoveValue(const char* category, const char* node) {
    if (!database_ || !category || !node) return 0;
    DMArray* array = database_->GetArray(category);
    if (!array) return 0;
    dirty_ = true;
    return array->RemoveNode(node);
}

int Profile::RemoveAttribute(const char* category, const char* node, const char* attribute) {
    if (!database_ || !category || !node || !attribute) return 0;
    DMNode* found = database_->GetNode(category, node);
    if (!found) return 0;
    dirty_ = true;
    return found->RemoveValue(attribute);
}

int Profile::RemoveCategory(const char* category) {
    if (!database_ || !category) return 0;
    int removed = database_->RemoveArray(category);
    if (removed) dirty_ = true;
    return removed;
}

int Profile::GetNodeCount(const char* category) const {
    if (!database_ || !category) return 0;
    DMArray* array = database_->GetArray(category);
    return array ? array->GetSize() : 0;
}

bool Profile::NodeExists(const char* category, const char* node) const {
    return database_ && category && node && database_->GetNode(category, node) != nullptr;
}

bool Profile::IsValueAcknowledged(const char* category, const char* node) const {
    const char* ack = GetValue(category, node, "ack");
    return ack && ack[0] == '1';
}

// Withdrawing removes the attribute instead of storing "0", so a withdrawn acknowledgement looks
// the same as one that was not given.
void Profile::SetValueAcknowledged(const char* category, const char* node, bool acknowledged) {
    if (acknowledged) {
        SetValue(category, node, "ack", "1");
    } else {
        RemoveAttribute(category, node, "ack");
    }
}

const char* Profile::GetValueByIndex(const char* category, int index, const char* attribute) const {
    if (!database_ || !category || !attribute || index < 0) return nullptr;
    DMArray* array = database_->GetArray(category);
    DMNode* node = array ? array->GetNodeByIndex(index) : nullptr;
    return node ? node->GetValue(attribute) : nullptr;
}

const char* Profile::GetNodeIdByIndex(const char* category, int index) const {
    return GetValueByIndex(category, index, "id");
}

void Profile::SetStatistic(const char* name, int32_t value) { SetValueFormatted(kStats, name, "int", "%d", value); }

int32_t Profile::GetStatistic(const char* name) const {
    const char* text = GetValue(kStats, name, "int");
    if (!text) return 0;
    // Read in 64 bits and then clamped: a stored "3000000000" comes back as 2147483647. Text that
    // does not start with a number reads as 0.
    long long value = strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return (int32_t)value;
}

int32_t Profile::ChangeStatistic(const char* name, int32_t delta) {
    // The sum is made in 64 bits so that it cannot wrap: 2147483647 plus 1 stays 2147483647, and
    // -2147483648 minus 1 stays at the minimum.
    int64_t value = (int64_t)GetStatistic(name) + delta;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    if (delta != 0) SetStatistic(name, (int32_t)value);
    return (int32_t)value;
}

const char* Profile::QueryValue(const char* text) const {
    if (!text || text[0] != '$') return nullptr;
    std::string parts[4];
    const char* start = text;
    for (int i = 0; i < 4; ++i) {
        // The last part runs to the end of the text, so "$profile.STATS.kills.int" asks for
        // attribute "int", while "$profile.a.b.c.d" asks for attribute "c.d". A missing dot gives
        // null and is reported below.
        const char* dot = i < 3 ? strchr(start, '.') : start + strlen(start);
        size_t length = dot ? (size_t)(dot - start) : 0;
        if (!dot || length > kMaxQueryPart) {
            VQ_Popup(1, "Profile::QueryValue '%s' is not properly formatted ($profile.cat.node.value)", text);
            return nullptr;
        }
        parts[i].assign(start, length);
        start = dot + 1;
    }
    if (parts[0] != "$profile") {
        VQ_Popup(1, "Profile::QueryValue '%s' first part '%s' is not '$profile'.", text, parts[0].c_str());
        return nullptr;
    }
    return GetValue(parts[1].c_str(), parts[2].c_str(), parts[3].c_str());
}

bool Profile::Load(const char* name) {
    ReleaseDatabase();
    // Set before GetPath, which builds the path from it.
    file_name_ = name ? name : "";
    std::string path = GetPath();
    database_ = ProfileFiles::LoadDatabase(path.c_str(), ProfileManager::UsesCloud());
    if (!database_) return false;
    // A missing file and one that could not be read both arrive as a database without arrays;
    // either way the slot counts as unused.
    if (database_->GetNumberOfArrays() == 0) {
        ReleaseDatabase();
        return false;
    }
    dirty_ = false;
    time_played_ = ProfileFiles::ReadMilliseconds(database_, kInfo, "time_active");
    return true;
}

void Profile::CreateEmpty(const char* name) {
    ReleaseDatabase();
    file_name_ = name ? name : "";
    std::string path = GetPath();
    database_ = DataManager::CreateDatabase(path.c_str());
    database_->FreeArrays();
    // Nothing is stored under this name yet, so the flag makes the next SaveIfDirty write the
    // profile even if no value is set.
    dirty_ = true;
}

bool Profile::SaveIfDirty() {
    if (!dirty_) return false;
    VQ_Print("Saving profile #%d", (int)slot_);
    if (!database_) {
        VQ_Popup(1, "Profile has no database set!");
        return false;
    }
    char text[32];
    snprintf(text, sizeof(text), "%" PRId64, time_played_);
    // Goes straight to the database, because SetValue would set the dirty flag that this save is
    // about to clear.
    database_->SetValue(kInfo, "time_active", "value", text);
    ProfileManager::SaveDatabase(database_);
    dirty_ = false;
    return true;
}

void Profile::DeleteFiles() {
    // The timeline save names live in the database, so they are read before it is released at the
    // end. Without a database the profile's own file is still deleted.
    if (database_) {
        DMArray* timelines = database_->GetArray("!TIMELINES");
        for (int i = 0; timelines && i < timelines->GetSize(); ++i) {
            const char* save = timelines->GetNodeByIndex(i)->GetValue("savefile");
            // Profile text that scripts can set: only real save files are deleted.
            if (!save || !GameManager::IsSaveFileName(save)) continue;
            std::string path = std::string("user://") + save;
            ProfileSaver::Queue(ProfileSaver::kDeleteFile, path.c_str(), nullptr, false);
        }
    }
    std::string path = GetPath();
    VQ_Print("Deleting file '%s'", path.c_str());
    ProfileSaver::Queue(ProfileSaver::kDeleteFile, path.c_str(), nullptr, false);
    ReleaseDatabase();
}
