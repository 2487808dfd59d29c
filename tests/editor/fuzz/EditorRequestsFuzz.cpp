// The editor's file picker, key/value editor and path editor under request sequences from the
// input: messages with any values, clicks, keys and presses in any order, openings and closings.
// No crash, at most one answer per opening, and a path the path editor answers reads back to the
// same text.
//
// Input: records separated by the byte 0xFF; a record's first byte chooses the action and the
// rest is its text.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../SubScreenTestSupport.h"
#include "core/EngineFlags.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"

namespace {

class Harness : public SubScreenTest {
public:
    using SubScreenTest::Finish;
    using SubScreenTest::key_values;
    using SubScreenTest::path;
    using SubScreenTest::picker;
    using SubScreenTest::recorder;
    using SubScreenTest::SetUp;
    using SubScreenTest::TearDown;
    void TestBody() override {}
};

Harness* g_world = nullptr;
KeyValueStore* g_store = nullptr;

void Start() {
    if (g_world) return;
    g_world = new Harness();
    g_world->SetUp();
    g_store = new KeyValueStore();
    VQI_SetVerbosity(3);
    atexit([] {
        ScreenManager::Data().stack.Clear();
        g_world->TearDown();
        delete g_world;
        delete g_store;
    });
}

const char* const kKeys[] = {"ReturnMessageKey",
                             "SearchFolder",
                             "SearchWildcard",
                             "RecurseSubdirectories",
                             "EnableSelectNone",
                             "Message",
                             "Value",
                             "SelectedValue",
                             "SetKeyValuePosition",
                             "EditKeyValuePath",
                             "SelectStageObjectReference"};
const char* const kClicks[] = {"Select",         "SelectNone",    "Cancel",    "fader",       "Back",
                               "Preview",        "Add_STRING",    "Add_PATH",  "Add_BOOLEAN", "value_0_value",
                               "value_0_delete", "value_1_value", "value_0_id"};

void Fail(const char* what, const std::string& detail) {
    fprintf(stderr, "%s\n%.2000s\n", what, detail.c_str());
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    std::vector<std::string> records(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF)
            records.emplace_back();
        else
            records.back() += (char)data[i];
    }
    Screen* screens[] = {g_world->picker, g_world->key_values, g_world->path};
    Screen* open = nullptr;
    size_t answers_before = 0;
    auto close = [&]() {
        if (!open) return;
        g_world->Finish(open);
        if (g_world->recorder->messages.size() > answers_before + 1)
            Fail("more than one answer in one opening", g_world->recorder->messages.back());
        for (size_t i = answers_before; i < g_world->recorder->messages.size(); ++i) {
            const std::string& answer = g_world->recorder->messages[i];
            if (answer.compare(0, 9, "EditPath=") != 0) continue;
            // Read back as the path editor reads a request, and written again.
            ScreenManager::SendScreenMessage(nullptr, g_world->path, "Value", answer.c_str() + 9);
            std::string again;
            const nArray<KeyValuePathPoint>& points = g_world->path->Points();
            for (int p = 0; p < points.Count(); ++p) {
                if (p > 0) again += ";";
                again += KeyValuePath::PointToString(points[p]).Get();
            }
            if (again != answer.substr(9)) Fail("a path did not read back", answer);
        }
        open = nullptr;
    };
    for (const std::string& record : records) {
        if (record.empty()) continue;
        const uint8_t action = (uint8_t)record[0];
        const std::string text = record.substr(1);
        Screen* target = screens[action % 3];
        switch ((action / 3) % 6) {
            case 0:  // a message
                ScreenManager::SendScreenMessage(nullptr, target, kKeys[(action / 18) % 11], text.c_str());
                break;
            case 1:  // open (a second opening of the open screen is refused by the manager)
                close();
                if (target == g_world->key_values) ScreenManager::SendScreenObject(target, "KeyValueStore", g_store);
                answers_before = g_world->recorder->messages.size();
                ScreenManager::PushScreen(target, 0);
                open = target;
                break;
            case 2:  // a click
                if (open) {
                    UIComp* component = open->GetComp(kClicks[(action / 18) % 13]);
                    if (component) open->OnClick(component, 0);
                }
                break;
            case 3: {  // a key
                vq_event_t event;
                VQ_InitEvent(&event, VQ_EVENT_KEY_DOWN);
                event.small.i = text.empty() ? 13 : (uint8_t)text[0];
                if (open) open->OnInput(&event);
                break;
            }
            case 4: {  // a press at a point of the text's bytes
                vq_event_t event;
                VQ_InitEvent(&event, VQ_EVENT_POINTER_DOWN);
                VQ_EventSetInt32(&event, 8, text.size() > 0 ? (uint8_t)text[0] * 5 : 0);
                VQ_EventSetInt32(&event, 12, text.size() > 1 ? (uint8_t)text[1] * 3 : 0);
                int16_t button = (action & 64) ? 511 : 510;
                memcpy((uint8_t*)&event + 32, &button, sizeof button);
                if (open) open->OnInput(&event);
                break;
            }
            default:  // a frame of the open screen, then maybe its end
                if (open) open->OnUpdate(0.1f);
                if (open && open->leaving) close();
                break;
        }
    }
    close();
    g_world->recorder->messages.clear();
    return 0;
}
