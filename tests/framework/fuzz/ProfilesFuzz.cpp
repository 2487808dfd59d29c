// Index and slot bytes, plain or scrambled, through LoadAllProfiles on mem://; an inline save of
// what loaded must load again to the same text; and the rest of the input as a profile query.
//
// Input: a flags byte (bit 0: scramble the slot, bit 1: scramble the index, bit 2: write no
// index), then index bytes, slot bytes and query text separated by the byte 0xFF.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../../script/LuaTestSupport.h"
#include "../FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "core/TextBuffer.h"
#include "data/DataManager.h"
#include "data/SaveScrambler.h"
#include "filesystem/FileSystemService.h"
#include "framework/FeatureManager.h"
#include "framework/Profile.h"
#include "framework/ProfileFiles.h"
#include "framework/ProfileManager.h"
#include "script/LuaManager.h"

namespace {

const char kIndex[] = "mem://profiles/index.xml";
const char kSlot[] = "mem://profiles/0.xml";

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    char folder[] = "/tmp/vqprofilesfuzz-XXXXXX";
    if (!mkdtemp(folder)) abort();
    fwtest::StartIn(folder);
    atexit([] { fwtest::Finish(); });  // the folder goes with the run
    ProfileManager::SetFolder("mem://profiles");
    fwtest::StartManagers("NO_MULTITHREADED_SAVING");
    VQI_SetVerbosity(3);  // the reports of broken input would fill the console
}

void Put(const char* path, const std::string& bytes, bool scrambled) {
    VQ_FileSystem_DeleteFile(path);
    std::string image = bytes;
    if (scrambled) {
        size_t length = 0;
        uint8_t* scrambled_image = SaveScrambler::Scramble(bytes.data(), bytes.size(), &length);
        if (!scrambled_image) return;
        image.assign((const char*)scrambled_image, length);
        free(scrambled_image);
    }
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
    if (!file) return;
    if (!image.empty()) VQ_FileSystem_WriteFile(image.data(), (uint32_t)image.size(), file);
    VQ_FileSystem_CloseFile(file);
}

std::string SlotText() {
    Profile* slot = ProfileManager::GetProfileAtIndex(0);
    if (!slot || !slot->GetDatabase()) return std::string();
    TextBuffer* text = slot->GetDatabase()->BuildXML();
    std::string out = text && text->data ? std::string(text->data, (size_t)text->length) : std::string();
    delete text;
    return out;
}

void Clean() {
    std::vector<std::string> aside;
    ProfileFiles::TakeSetAsideNames(&aside);
    for (const std::string& name : aside) VQ_FileSystem_DeleteFile(name.c_str());
    for (const char* path : {kIndex, kSlot, "mem://profiles/1.xml", "mem://profiles/2.xml", "mem://profiles/3.xml"}) {
        VQ_FileSystem_DeleteFile(path);
        VQ_FileSystem_DeleteFile((std::string(path) + ".bak").c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    if (size == 0) return 0;
    uint8_t flags = data[0];
    std::string parts[3];
    int part = 0;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFF && part < 2) {
            ++part;
            continue;
        }
        parts[part] += (char)data[i];
    }
    Clean();
    if (!(flags & 4)) Put(kIndex, parts[0], (flags & 2) != 0);
    Put(kSlot, parts[1], (flags & 1) != 0);
    ProfileManager::LoadAllProfiles();
    Profile* active = ProfileManager::GetActiveProfile();
    if (!active) abort();  // there is always an active profile
    active->QueryValue(parts[2].c_str());

    ProfileManager::GetProfileAtIndex(0)->SetDirty(true);
    ProfileManager::SaveAllProfiles();
    std::string saved = SlotText();
    ProfileManager::LoadAllProfiles();
    if (SlotText() != saved) abort();  // an inline save loads again as it was
    Clean();
    return 0;
}
