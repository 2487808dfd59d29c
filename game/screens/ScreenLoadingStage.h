#pragma once
// ScreenLoadingStage ("LoadingStage"): the screen shown while a stage loads for play. Callers send
// it the stage file with the message "Stage" and switch to it; once it has fully faded in and is
// on top it queues one MirefallowTaskLoadNextStage, animates its background and shows a tip
// while the task runs, and switches to "Stage" when the task has finished. Input and clicks are
// swallowed meanwhile. The stage loaded is the last "Stage" message since the previous load, else
// the stored mission level; a name that is not a playable stage file is refused and the
// timeline's "StartMenu" runs instead. Main thread.
#include "core/nString.h"
#include "ui/Screen.h"

class ScreenLoadingStage : public Screen {
public:
    ScreenLoadingStage();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    bool OnClick(UIComp*, int) override { return true; }
    bool OnInput(const vq_event_t*) override { return true; }
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    // The queue the load goes to: the framework core's unless a test gives its own (null: the core's).
    static void SetTaskQueueForTests(class MirefallowTaskQueue* queue);

    // The background's animation at UI clock `clockMs` on a UI area of width x height.
    void AnimateBackground(int64_t clockMs, float width, float height);

    bool task_started = false;
    bool switched = false;
    nString stage_name;
    bool name_since_load = false;  // a "Stage" message arrived since the last load was queued

private:
    void StartLoad();
};
