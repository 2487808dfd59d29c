// Bytes as the data of the input settings: before the first NUL byte a "KEYS" text, loaded for
// every action and device, then rebinding and saving; after it a "virtual-controls.xml" text,
// loaded and touched by a few presses, moves and releases. Whatever was saved must load back to
// the same bindings, and nothing may crash.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/Events.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "ui/ControlSettings.h"
#include "ui/UIGameHooks.h"
#include "ui/VirtualControls.h"

namespace {

std::string Bindings() {
    ControlSettings& s = ControlSettings::Get();
    std::string all;
    for (int a = 0; a < CONTROL_ACTION_COUNT; ++a) {
        for (int d = 0; d < CONTROL_DEVICE_KINDS; ++d) {
            const nArray<int>& codes = s.GetCodes(a, d, 0);
            for (int i = 0; i < codes.Count(); ++i) all += std::to_string(codes[i]) + ",";
            all += ";";
        }
    }
    return all;
}

void Touch(int type, int x, int y, int index) {
    vq_event_t e;
    memset(&e, 0, sizeof e);
    e.type = type;
    VQ_EventSetInt32(&e, 8, x);
    VQ_EventSetInt32(&e, 12, y);
    ((uint8_t*)&e)[34] = (uint8_t)index;
    VirtualControls::HandleTouch(&e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VQI_ResetUIGameHookReports();
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\0');
    std::string keys = input.substr(0, split);
    std::string xml = split == std::string::npos ? "" : input.substr(split + 1);
    ControlSettings& s = ControlSettings::Get();
    s.Reset();
    for (int a = 0; a < CONTROL_ACTION_COUNT; ++a) {
        for (int d = 0; d < CONTROL_DEVICE_KINDS; ++d)
            VQI_UISetProfileValue("KEYS", ControlSettings::GetActionName(a), ControlSettings::GetDeviceName(d),
                                  keys.c_str());
    }
    VQI_UISetProfileValue("KEYS", "deadzone", "value", keys.c_str());
    s.Init(4);
    // Rebinding as the options screen does: pad buttons (never a presence code, which saves as 0) on
    // the gamepad, other codes elsewhere.
    for (size_t i = 0; i + 2 < keys.size() && i < 64; i += 3) {
        int device = (uint8_t)keys[i] % 3, button = (uint8_t)keys[i + 2];
        int code = device == CONTROL_DEVICE_GAMEPAD ? 801 + 64 * (button % 4) + button % 63 : 1 + button * 3;
        s.Bind(device, (uint8_t)keys[i + 1] % 14, code);
    }
    VQI_UIRemoveProfileNode("KEYS", "deadzone");
    s.Save();
    std::string saved = Bindings();
    s.Load();
    if (VQI_UIGetProfileValue("KEYS", "deadzone", "value") && Bindings() != saved) {
        fprintf(stderr, "saved %s\nloaded %s\n", saved.c_str(), Bindings().c_str());
        abort();
    }
    char name[64];
    for (size_t i = 0; i < keys.size() && i < 8; ++i)
        ControlSettings::GetBindingDisplayName((int)(uint8_t)keys[i] * 9, name, sizeof name);

    DMDatabase database;
    if (database.LoadFromMemory(xml.data(), xml.size())) {
        VirtualControls::LoadFromDatabase(&database);
        for (size_t i = 0; i + 4 < xml.size() && i < 40; i += 5) {
            const uint8_t* r = reinterpret_cast<const uint8_t*>(xml.data()) + i;
            int type =
                r[0] % 3 == 0 ? VQ_EVENT_POINTER_DOWN : (r[0] % 3 == 1 ? VQ_EVENT_POINTER_MOVED : VQ_EVENT_POINTER_UP);
            Touch(type, r[1] * 4, r[2] * 3, r[3] % 12);
        }
        float x, y, point[2];
        VirtualControls::GetStick("MOVE", &x, &y);
        VirtualControls::FindFreeTouch(point);
        s.AssignDevices(0, CONTROL_DEVICE_TOUCH, 0, CONTROL_DEVICE_KEYBOARD, 0);
        s.GetMoveVector(0, &x, &y);
        s.IsActionDown(0, CONTROL_ABILITY);
    }
    VirtualControls::Shutdown();
    return 0;
}
