/*
 * Sets up and clears away the engine surroundings that the service tests share, and turns
 * delivered events into values a test can keep. DeliverEvents makes a recording program current,
 * dispatches the queue and hands back what RecordEvent copied into g_seen. The fixture builds the
 * file systems on a fresh temporary folder and clears the event queues at both ends, so events and
 * files do not pass from one test to the next. Host files are read and written directly, past the
 * engine's file system, to check or prepare what is on disk.
 */
#include "ServicesTestSupport.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "EngineTestSupport.h"
#include "core/Events.h"
#include "core/ProgramDescription.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"

namespace {
std::vector<SeenEvent> g_seen;

// Payload pointers are cast to this type, so the order and the types of the fields must match the
// records that the events carry.
struct UserRecord {
    char* id;
    char* name;
    int32_t value;
};

// Payload texts and scores are copied here because they are valid during the delivery only.
// Missing texts become empty strings, and a null list leaves the vectors empty even if its count
// is not 0.
int RecordEvent(const vq_event_t* event) {
    SeenEvent seen;
    seen.type = event->type;
    seen.flag = event->small.b[0];
    if (event->type == VQ_EVENT_PLAYER_LOGIN) {
        const char* id = (const char*)VQ_EventGetPointer(event, 8);
        seen.has_text = id != nullptr;
        if (id) seen.text = id;
    } else if (event->type == VQ_EVENT_SOCIAL_LOGIN) {
        const UserRecord* user = (const UserRecord*)VQ_EventGetPointer(event, 16);
        if (user) {
            seen.text = user->id ? user->id : "";
            seen.name = user->name ? user->name : "";
            seen.value = user->value;
        }
    } else if (event->type == VQ_EVENT_LEADERBOARD_SCORES) {
        seen.status = VQ_EventGetInt32(event, VQ_LEADERBOARD_EVENT_STATUS);
        const char* error = (const char*)VQ_EventGetPointer(event, VQ_LEADERBOARD_EVENT_ERROR);
        const char* category = (const char*)VQ_EventGetPointer(event, VQ_LEADERBOARD_EVENT_CATEGORY);
        seen.error = error ? error : "";
        seen.category = category ? category : "";
        seen.total = VQ_EventGetInt32(event, VQ_LEADERBOARD_EVENT_TOTAL);
        seen.filter = VQ_EventGetInt32(event, VQ_LEADERBOARD_EVENT_FILTER);
        seen.start = VQ_EventGetInt32(event, VQ_LEADERBOARD_EVENT_START);
        seen.count = VQ_EventGetInt32(event, VQ_LEADERBOARD_EVENT_COUNT);
        const LeaderboardScore* scores =
            (const LeaderboardScore*)VQ_EventGetPointer(event, VQ_LEADERBOARD_EVENT_SCORES);
        for (int i = 0; scores && i < seen.count; i++) seen.scores.push_back(scores[i]);
    } else if (event->type == VQ_EVENT_FRIEND_LIST) {
        const UserRecord* entries = (const UserRecord*)VQ_EventGetPointer(event, 8);
        int count = VQ_EventGetInt32(event, 16);
        for (int i = 0; entries && i < count; i++) {
            seen.ids.push_back(entries[i].id ? entries[i].id : "");
            seen.values.push_back(entries[i].value);
        }
    }
    g_seen.push_back(seen);
    return 0;
}
}  // namespace

std::vector<SeenEvent> DeliverEvents() {
    // Static and zeroed, so OnEvent is the one callback set and the program outlives the call.
    static vq_program_t program = {};
    program.OnEvent = RecordEvent;
    // The program that was current is put back after the dispatch, so a test with its own program
    // does not lose it.
    vq_program_t* previous = VQI_GetCurrentProgram();
    VQI_SetCurrentProgram(&program);
    VQI_SetEngineRunning(true);
    g_seen.clear();
    VQI_DispatchEvents();
    VQI_SetEngineRunning(false);
    VQI_SetCurrentProgram(previous);
    std::vector<SeenEvent> seen;
    // Swapping hands the events over without copying them and leaves g_seen empty.
    seen.swap(g_seen);
    return seen;
}

void UserFolderTest::SetUp() {
    StartTestEngine();
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/kvorn-services-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    user_ = root_ + "/user";
    VQFileSystem::Initialize(root_.c_str());
    vq_folder_roots_t roots;
    roots.res.Set(root_.c_str());
    roots.user.Set(user_.c_str());
    roots.cache.Set((root_ + "/cache").c_str());
    roots.logs.Set((root_ + "/logs").c_str());
    ASSERT_EQ(VQFileSystem::InitializeUserPaths(&roots), 1);
    VQFileSystem::SetEarlyStartupDone(true);
    VQI_ClearEventQueues();
}

void UserFolderTest::TearDown() {
    VQI_ClearEventQueues();
    VQFileSystem::Shutdown();
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::filesystem::remove_all(root_, ignored);
}

std::vector<unsigned char> UserFolderTest::ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void UserFolderTest::WriteHostFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    // Creates the parent folders first, since opening a stream for writing does not create them.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

std::string UserFolderTest::Fixture(const std::string& name) { return std::string(VQ_TEST_DATA_DIR) + "/" + name; }
