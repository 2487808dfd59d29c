/*
 * Gives the option screens' tests a service object that answers from plain fields and records
 * requests as text lines. A test sets the fields, drives a screen, then looks for the exact lines
 * it expects. The fixture installs the object after the base set-up and withdraws it before the
 * base tear-down.
 */
#include "OptionScreensTestSupport.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "stage/WorldServices.h"

int FakeOptionServices::Count(const std::string& line) const {
    return (int)std::count(calls.begin(), calls.end(), line);
}

bool FakeOptionServices::GetPlayerHealth(int player, float* health, float* maximum, bool* alive) {
    // On false the three outputs stay untouched, so a caller may read them only after true.
    if (player < 0 || player >= (int)players.size() || !players[player].has_actor) return false;
    *health = players[player].health;
    *maximum = players[player].maximum;
    *alive = players[player].alive;
    return true;
}

void FakeOptionServices::CreateStagePreview(StageMinimap*, int width, int height) {
    Note("Preview " + std::to_string(width) + "x" + std::to_string(height));
}

void FakeOptionServices::PlaySoundDelayed(const char* name, float delay) {
    char line[160];
    snprintf(line, sizeof line, "Sound %s %.2f", name, delay);
    Note(line);
}

void FakeOptionServices::SetQualityLevel(const char* level) {
    Note(std::string("Quality ") + level);
    EngineSettings::SetBool("draw_shadows", strcmp(level, "HIGH") == 0);
}

void FakeOptionServices::SetSetting(const char* name, const char* value) {
    settings[name] = value;
    Note(std::string("SetSetting ") + name + "=" + value);
}

const char* FakeOptionServices::GetSetting(const char* name) {
    // Looks up with find, because operator[] would add an empty entry and turn a missing setting
    // from null into "".
    auto it = settings.find(name);
    return it == settings.end() ? nullptr : it->second.c_str();
}

void FakeOptionServices::ShowPopupOk(const char* title, const char* text) {
    // Only the first 24 bytes of the text are kept, so an expected line must be cut the same way.
    Note(std::string("Popup ") + title + " | " + std::string(text).substr(0, 24));
}

void FakeOptionServices::SetCameraShakeAmount(float amount) {
    shake = amount;
    char line[64];
    snprintf(line, sizeof line, "SetShake %.2f", amount);
    Note(line);
}

bool FakeOptionServices::RequestVideoParameters(const vq_video_parameters_t* parameters) {
    char line[96];
    snprintf(line, sizeof line, "Reinit %dx%d windowed=%d", parameters->width, parameters->height,
             parameters->windowed);
    Note(line);
    // A refused request is still noted, but the current mode stays as it was.
    if (accept_video) video = *parameters;
    return accept_video;
}

void OptionScreensTest::SetUp() {
    GameScreensTest::SetUp();
    OptionScreens::SetServices(&options_);
}

void OptionScreensTest::TearDown() {
    OptionScreens::SetServices(nullptr);
    GameScreensTest::TearDown();
}

void OptionScreensTest::CopyShipped(const std::vector<std::string>& paths) {
    std::string copy = "cd '" VQ_TEST_DATA_BASE "' && cp --parents";
    for (const std::string& path : paths) copy += " '" + path + "'";
    copy += " '" + res_ + "/'";
    // A failed ASSERT returns from this function only; the calling test runs on.
    ASSERT_EQ(system(copy.c_str()), 0) << copy;
}
