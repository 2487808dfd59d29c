/*
 * Lists the active timeline's event ids on entering, then polls the selected line in each update
 * and copies that event's texts to two labels. The selected line's id is the key both for the
 * lookup and for the jump that a "Play" click starts.
 */
#include "framework/ScreenTimeline.h"

#include <string.h>

#include <string>

#include "data/DataManager.h"
#include "framework/GameManager.h"
#include "framework/Timeline.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompListbox.h"

namespace {

UICompListbox* EventList(const Screen* screen) {
    return (UICompListbox*)screen->GetCompOfKind("Events", UICOMP_LISTBOX, "UICompListbox");
}

}  // namespace

ScreenTimeline::ScreenTimeline() { SetName("Timeline"); }

bool ScreenTimeline::OnLoad() {
    LoadUI("ui/fw/timeline.lua");
    events = nullptr;
    return true;
}

// Rebuilds the list on each entry. Without an active timeline or a list box it returns early, with
// events null and any old lines left in place.
void ScreenTimeline::OnEnter() {
    events = nullptr;
    const char* path = Timeline::GetActiveTimelineName();
    if (!path) return;
    DMArray* array = DataManager::GetArray(path, "timeline");
    UICompListbox* list = EventList(this);
    if (!array || !list) return;
    events = array;
    list->Clear();
    list->selected = -1;
    for (int i = 0; i < array->GetNumberOfNodes(); ++i) {
        DMNode* event = array->GetNodeByIndex(i);
        int line = list->AddLine(nullptr, "%s", event->id ? event->id : "");
        const char* type = event->GetValue("type");
        const char* game = event->GetValue("game");
        if (type && strcmp(type, "GAME") == 0)
            list->SetLineTextRight(line, "GAME=%s", game ? game : "");
        else
            list->SetLineTextRight(line, "%s", type ? type : "");
    }
}

void ScreenTimeline::OnUpdate(float) {
    UICompListbox* list = EventList(this);
    ListboxLine* line = list ? list->GetSelectedLine() : nullptr;
    TimelineEventInfo info;
    // With no selection or an unknown id, the labels keep their last texts.
    if (!line || !line->id || !Timeline::GetEventInfo(line->id, &info)) return;
    ScreenManager::SetCompText(GetComp("QuestName"), "%s", info.game.Get());
    ScreenManager::SetCompText(GetComp("QuestDesc"), "%s", info.screens.Get());
}

bool ScreenTimeline::OnClick(UIComp* component, int) {
    // Part of the name is enough: "PlayButton" would match as well.
    if (!component || !component->name.Get() || !strstr(component->name.Get(), "Play")) return true;
    UICompListbox* list = EventList(this);
    ListboxLine* line = list ? list->GetSelectedLine() : nullptr;
    if (!line || !line->id) return true;
    // Copied so that the jump does not depend on the list line outliving the deletion of the game
    // state.
    std::string id = line->id;
    GameManager::DeleteGameState();
    Timeline::JumpToEvent(id.c_str());
    return true;
}
