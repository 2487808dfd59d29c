#include "screens/KvornEditMissionDetails.h"

#include <string.h>

#include "core/Log.h"
#include "data/XMLTextEscape.h"
#include "framework/MissionDetails.h"
#include "ui/ScreenManager.h"

namespace {

KvornEditMissionDetails g_screen;

// The edit boxes show their text through the markup, which opens and closes with "|".
nString Escaped(const nString& text) {
    nString escaped(text);
    escaped.Replace("|", "||");
    return escaped;
}

// The most bytes one field takes in the stage file once escaped: the eight fit in one of its tags.
const size_t kFieldLimit = 2048;

// The component's text into the field; a missing box reads as an empty text. Text the stage file
// could not give back exactly is refused with a line saying why, and the field keeps its text.
void ReadInto(Screen* screen, const char* component, nString* field, bool unescape) {
    nString text = ScreenManager::GetCompText(screen->GetComp(component));
    if (unescape) text.Replace("||", "|");
    if (const char* problem = XML_TypedTextProblem(text.Get(), kFieldLimit, unescape)) {
        VQ_Log(1, "Mission details: the text of '%s' %s; the field keeps its text.", component, problem);
        return;
    }
    *field = text;
}

}  // namespace

KvornEditMissionDetails::KvornEditMissionDetails() { SetName("KvornEditMissionDetails"); }

bool KvornEditMissionDetails::OnLoad() {
    LoadUI("ui/KvornEditMissionDetails.lua");
    gamepad_navigation_off = true;
    return true;
}

void KvornEditMissionDetails::OnDraw(float) { DrawComps(); }

void KvornEditMissionDetails::OnEnter() { FillFields(); }

void KvornEditMissionDetails::OnLeave() { ReadFields(); }

void KvornEditMissionDetails::OnBackAction(int) { ScreenManager::PopScreen(this, true); }

bool KvornEditMissionDetails::OnClick(UIComp* component, int) {
    if (!component || strcmp(component->name.Get(), "OK") != 0) return false;
    ScreenManager::PopScreen(this, true);
    return true;
}

void KvornEditMissionDetails::FillFields() {
    MissionDetails& info = StageMissionInfo;
    ScreenManager::SetCompText(GetComp("eb_Name"), "%s", info.name.Get());
    ScreenManager::SetCompText(GetComp("eb_Desc"), "%s", Escaped(info.desc).Get());
    ScreenManager::SetCompText(GetComp("eb_Location"), "%s", Escaped(info.location).Get());
    ScreenManager::SetCompText(GetComp("eb_MainObjective"), "%s", Escaped(info.main_objective_name).Get());
    for (int i = 0; i < 4; ++i) {
        nString box = nString::CreateFormatted("eb_Medals_%d", i);
        ScreenManager::SetCompText(GetComp(box.Get()), "%s", info.Medal(i)->Get());
    }
}

void KvornEditMissionDetails::ReadFields() {
    MissionDetails& info = StageMissionInfo;
    ReadInto(this, "eb_Name", &info.name, false);
    ReadInto(this, "eb_Desc", &info.desc, true);
    ReadInto(this, "eb_Location", &info.location, true);
    ReadInto(this, "eb_MainObjective", &info.main_objective_name, true);
    for (int i = 0; i < 4; ++i) {
        nString box = nString::CreateFormatted("eb_Medals_%d", i);
        ReadInto(this, box.Get(), info.Medal(i), false);
    }
}
