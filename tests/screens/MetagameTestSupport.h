// Test set-up of the metagame's screens: a new active profile and a mem:// data folder (the
// progression tests' set-up) with the shipped medals, difficulties and weapons, the game rules
// installed, and every outside call recorded as a line: screen messages, pushes and timeline events
// ("Message KvornMissionDetails MissionId=x", "Push X 0", "TimelineEvent X"), popups ("Popup title |
// text"), extension calls ("Extension name parameter"), analytics ("Analytics event"), sounds
// ("Sound name") and achievements ("Achievement id").
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ProgramCalls.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"

class UIComp;

namespace metatest {
// The recorded lines (all kinds, in order).
std::vector<std::string>& Lines();
int Count(const std::string& line);
// Lines starting with the prefix.
std::vector<std::string> With(const std::string& prefix);
}  // namespace metatest

class MetagameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static KvornMetaState& Meta() { return ProgressionModule_Meta(); }
    static KvornMetaState& ProgressionModule_Meta();
    // kvorn/missions.xml with these nodes in the array MAIN.
    void WriteMissions(const std::string& nodes);
    void WriteFile(const std::string& file, const std::string& text);
    // A component of that name (and parent) owned by the test.
    UIComp* MakeComp(const char* name, UIComp* parent = nullptr, int kind = 0);
    void Clear() { metatest::Lines().clear(); }

    std::string folder_;
    std::vector<std::string> program_calls_;
    ProgramFakes fakes_;
    std::vector<UIComp*> comps_;
};
