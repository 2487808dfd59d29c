#pragma once
// ScreenStageEditorEditPath ("StageEditorEditPath", ui/editor/StageEditorEditPath.lua): a path key
// value drawn and edited over the editor's view. A click on the ground adds a point (into the
// segment under the pointer), dragging moves one (Control snaps to cells, Control+Shift to half
// cells), Control-drag on the ground moves the whole path, Backspace removes the last point and
// Delete the hot one, a right click opens the point's own key values. "Select" answers the path as
// text (KeyValuePath's form) under the answer key ("EditPath" until a request names another).
// Main thread only.
#include <string>

#include "stage/KeyValue.h"
#include "ui/Screen.h"

class ScreenStageEditorEditPath : public Screen {
public:
    ScreenStageEditorEditPath();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp*) override {}
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override {}
    void OnBackAction(int) override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen*, const char* key, const char* value) override;

    void SendPath();
    // The first segment within 6 pixels of the screen point; -1 for none.
    int FindSegmentAt(const float point[2]);
    // The first point within 8 pixels of the screen point; -1 for none.
    int FindPointAt(const float point[2]);
    void InsertPoint(float x, float y, float z);
    void RemovePoint(int index);

    const nArray<KeyValuePathPoint>& Points() const { return path_.points; }
    int HotPoint() const { return hot_; }
    const std::string& AnswerKey() const { return answer_key_; }

private:
    // The points of a path text, replacing the old ones (their key values deleted).
    void ReadPath(const char* text);
    bool GroundAt(float x, float y, float out[3]);
    void ScreenOf(const KeyValuePathPoint& point, float out[2]);

    KeyValuePath path_{"path"};
    std::string answer_key_{"EditPath"};
    int hot_ = -1;
    bool dragging_path_ = false;
    float anchor_[2] = {0, 0};
    bool answered_ = false;
};
