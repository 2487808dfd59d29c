/*
 * Turns an animation database into a flat list of timed actions and plays them against a clock.
 * Start parses each node once and looks up the sounds it names; Advance moves the clock and
 * compares every action with the step from previous_time to time, sending property values to the
 * Lua script and handing the rest to Fire. Channels that Fire opens are remembered until
 * FadeChannels or Stop ends them, and kept sounds last until Stop. Start calls Stop first, so one
 * object can play one file after another.
 */
#include "screens/CutsceneAnimator.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/AudioManager.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "framework/Timeline.h"
#include "script/LuaManager.h"
#include "script/ScriptPaths.h"

namespace {

const double kHalfPi = 1.5707963267948966;

// A plain function that fits the table's pointer type; ::Timeline is the framework's timeline, not
// the table struct CutsceneAnimator::Timeline.
bool RealStartEvent(const char* id, bool resume, int32_t type, bool save) {
    return ::Timeline::StartEvent(id, resume, type, save);
}
bool RealEndCurrentEvent() { return ::Timeline::EndCurrentEvent(); }
const CutsceneAnimator::Timeline kRealTimeline = {RealStartEvent, RealEndCurrentEvent};
// Never null: SetTimeline replaces null with the real table, so the two callers only test the
// entry they use.
const CutsceneAnimator::Timeline* g_timeline = &kRealTimeline;

// Exact spellings only: "True" or "yes" reads as false, as does a missing key.
bool IsTruth(const char* text) {
    return text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
}

// A number of the file: missing gives the default; text that is not a finite number gives the
// default with one report per file.
double Number(const DMNode* node, const char* key, double fallback, const char* file, bool* reported) {
    const char* text = node->GetValue(key);
    if (!text) return fallback;
    char* end = nullptr;
    double value = strtod(text, &end);
    // Text after the number is ignored, so "2.5s" gives 2.5. The isfinite test turns away "nan",
    // "inf" and values too large for a double, which strtod returns as infinity.
    if (end != text && std::isfinite(value)) return value;
    // The flag belongs to the caller and is shared by all nodes of one Start, so a file full of
    // bad numbers logs a single line.
    if (!*reported) {
        *reported = true;
        VQ_Log(1, "Animation '%s': %s '%.32s' is not a finite number; %g is used.", file, key, text, fallback);
    }
    return fallback;
}

// An unknown or missing action gives NONE, which Start leaves out of the list.
CutsceneAnimator::Kind KindOf(const char* action) {
    if (!action) return CutsceneAnimator::NONE;
    if (strcmp(action, "SetProperty") == 0) return CutsceneAnimator::SET_PROPERTY;
    if (strcmp(action, "PlaySound") == 0) return CutsceneAnimator::PLAY_SOUND;
    if (strcmp(action, "PlayMusic") == 0) return CutsceneAnimator::PLAY_MUSIC;
    if (strcmp(action, "BeginTimelineEvent") == 0) return CutsceneAnimator::BEGIN_EVENT;
    if (strcmp(action, "EndTimelineEvent") == 0) return CutsceneAnimator::END_EVENT;
    return CutsceneAnimator::NONE;
}

CutsceneAnimator::Curve CurveOf(const char* curve) {
    if (!curve) return CutsceneAnimator::LINEAR;
    if (strcmp(curve, "EASE_BOTH") == 0) return CutsceneAnimator::EASE_BOTH;
    if (strcmp(curve, "EASE_IN") == 0) return CutsceneAnimator::EASE_IN;
    if (strcmp(curve, "EASE_OUT") == 0) return CutsceneAnimator::EASE_OUT;
    return CutsceneAnimator::LINEAR;
}

// Null while the engine table is not set; callers test the result, and each entry, before a call.
vq_audio_api_t* Audio() { return vq ? vq->audio : nullptr; }

}  // namespace

void CutsceneAnimator::SetTimeline(const Timeline* timeline) { g_timeline = timeline ? timeline : &kRealTimeline; }

bool CutsceneAnimator::StartTimelineEvent(const char* id, bool resume, int32_t type, bool save) {
    return g_timeline->start_event && g_timeline->start_event(id, resume, type, save);
}

bool CutsceneAnimator::EndTimelineEvent() { return g_timeline->end_current_event && g_timeline->end_current_event(); }

// Every curve maps 0 to 0 and 1 to 1, so only the path between differs. At b = 0.5 EASE_BOTH gives
// 0.5, EASE_IN about 0.29 and EASE_OUT about 0.71.
double CutsceneAnimator::Ease(Curve curve, double b) {
    switch (curve) {
        case EASE_BOTH:
            return b * b * (3.0 - 2.0 * b);
        case EASE_IN:
            return 1.0 - cos(b * kHalfPi);
        case EASE_OUT:
            return sin(b * kHalfPi);
        default:
            return b;
    }
}

void CutsceneAnimator::Start(const char* file) {
    Stop();
    // file_ and loaded_ still describe the previous file here, so this has to run before they are
    // overwritten below.
    if (loaded_ && VQ_IsDeveloperModeEnabled() && !file_.empty()) DataManager::ReleaseDatabaseByPath(file_.c_str());
    actions.clear();
    ends_with_end_event_ = false;
    final_event_.clear();
    file_ = file ? file : "";
    loaded_ = false;
    time = previous_time = 0.0;
    DMDatabase* db = file_.empty() ? nullptr : DataManager::GetDatabase(file_.c_str());
    if (!db) return;
    loaded_ = true;
    bool reported = false;
    vq_audio_api_t* audio = Audio();
    for (int a = 0; a < db->GetNumberOfArrays(); ++a) {
        const DMArray* track = db->GetArrayByIndex(a);
        if (!track) continue;
        double base = 0.0;
        // Shifts the whole track: with base_time 10, a node at time_start 1.5 starts at 11.5.
        if (const char* text = track->GetArrayValue("base_time")) {
            char* end = nullptr;
            base = strtod(text, &end);
            if (end == text || !std::isfinite(base)) {
                if (!reported)
                    VQ_Log(1, "Animation '%s': base_time '%.32s' is not a finite number; 0 is used.", file_.c_str(),
                           text);
                reported = true;
                base = 0.0;
            }
        }
        // Only the track with the highest index decides final_event_ and ends_with_end_event_;
        // timeline actions in earlier tracks still play but do not count for these.
        const bool last = a == db->GetNumberOfArrays() - 1;
        for (int n = 0; n < track->GetNumberOfNodes(); ++n) {
            const DMNode* node = track->GetNodeByIndex(n);
            if (!node) continue;
            Action action;
            action.kind = KindOf(node->GetValue("action"));
            action.start = Number(node, "time_start", 0.0, file_.c_str(), &reported) + base;
            if (action.kind == SET_PROPERTY) {
                const char* property = node->GetValue("property");
                action.property = property ? property : "";
                action.duration = Number(node, "duration", 0.5, file_.c_str(), &reported);
                // The presence of value_from selects an animation between two values. Without it
                // both ends equal value, so the same number is sent for the whole duration
                // whatever the curve.
                if (node->GetValue("value_from")) {
                    action.from = Number(node, "value_from", 0.0, file_.c_str(), &reported);
                    action.to = Number(node, "value_to", 0.0, file_.c_str(), &reported);
                } else {
                    action.from = action.to = Number(node, "value", 0.0, file_.c_str(), &reported);
                }
                action.curve = CurveOf(node->GetValue("curve"));
            } else if (action.kind == PLAY_SOUND || action.kind == PLAY_MUSIC) {
                const char* sound = node->GetValue("sound");
                action.sound = sound ? sound : "";
                action.looping = IsTruth(node->GetValue("looping"));
                action.fade_in = (float)Number(node, "fade_in", 0.0, file_.c_str(), &reported);
                action.fade_old_out = (float)Number(node, "fade_old_out", 2.0, file_.c_str(), &reported);
                // The Kept test makes a name be fetched once however many actions use it; the
                // first action that names it decides whether it is loaded or only fetched.
                if (!action.sound.empty() && !Kept(action.sound) && VQS_CheckScriptPath(action.sound.c_str()) &&
                    audio) {
                    vq_sound_t* s = nullptr;
                    if (action.kind == PLAY_SOUND && audio->LoadSound)
                        s = audio->LoadSound(action.sound.c_str());
                    else if (action.kind == PLAY_MUSIC && audio->GetSound)
                        s = audio->GetSound(action.sound.c_str());
                    // The last field marks sounds that came from LoadSound; Stop releases only
                    // those.
                    if (s) kept_sounds.push_back({action.sound, s, action.kind == PLAY_SOUND});
                }
            } else if (action.kind == BEGIN_EVENT) {
                const char* event = node->GetValue("event");
                action.event = event ? event : "";
                // The empty test lets the first named BeginTimelineEvent of the last track win.
                if (last && final_event_.empty() && !action.event.empty()) final_event_ = action.event;
            } else if (action.kind == END_EVENT && last) {
                ends_with_end_event_ = true;
            }
            if (action.kind != NONE) actions.push_back(action);
        }
    }
}

vq_sound_t* CutsceneAnimator::Kept(const std::string& name) const {
    for (const KeptSound& entry : kept_sounds)
        if (entry.name == name) return entry.sound;
    return nullptr;
}

void CutsceneAnimator::Fire(const Action& action) {
    switch (action.kind) {
        case END_EVENT:
            EndTimelineEvent();
            break;
        case BEGIN_EVENT:
            StartTimelineEvent(action.event.c_str(), false, 3, true);
            break;
        case PLAY_SOUND:
            if (vq_sound_t* sound = Kept(action.sound)) {
                int32_t channel = AudioManager::PlaySound(sound, 1.0f, 0.0f, 1.0f);
                // Channel 0 counts as not started: it is neither set looping nor remembered for
                // stopping.
                if (channel != 0) {
                    if (action.looping) AudioManager::SetChannelLooping(channel, true);
                    channels.push_back(channel);
                }
            }
            break;
        case PLAY_MUSIC:
            // A PlayMusic action whose sound is missing or was not kept fades out the current
            // music instead, over fade_old_out seconds (2 by default).
            if (vq_sound_t* sound = Kept(action.sound))
                AudioManager::SwitchMusic(sound, action.fade_in, action.fade_old_out);
            else
                AudioManager::StopMusic(action.fade_old_out);
            break;
        default:
            break;
    }
}

void CutsceneAnimator::Advance(double dt) {
    // The clock is a running sum, so one NaN or infinite step would spoil every later comparison.
    if (!std::isfinite(dt)) return;
    previous_time = time;
    time += dt;
    // Script and timeline calls run inside this loop, so actions must not be changed until it
    // ends.
    for (const Action& action : actions) {
        if (action.kind == SET_PROPERTY) {
            // A duration that is not above 0 jumps to the end value (never 0/0) on the frame that
            // passes its start.
            const bool timed = action.duration > 0.0 && std::isfinite(action.duration);
            // The end is tested against previous_time, not time, so the frame that passes the end
            // still runs once with b held at 1 and the exact end value arrives. With start 1 and
            // duration 0.5, a step from 1.48 to 1.52 sends the end value; the next step, from
            // 1.52, is skipped.
            if (!(action.start <= time && previous_time <= action.start + (timed ? action.duration : 0.0))) continue;
            double b = 1.0;
            if (timed) {
                b = (time - action.start) / action.duration;
                b = b < 0.0 ? 0.0 : (b > 1.0 ? 1.0 : b);
            }
            double value = action.from + Ease(action.curve, b) * (action.to - action.from);
            if (!std::isfinite(value)) continue;
            if (script)
                LuaManager::CallFunctionWithStringAndNumber(script, "SetProperty", action.property.c_str(), value);
        } else if (previous_time < action.start && action.start <= time) {
            Fire(action);
        }
    }
}

// Clearing the list means a later Stop finds no channels and does not cut a running fade short.
void CutsceneAnimator::FadeChannels(float seconds) {
    for (int32_t channel : channels) AudioManager::StopChannel(channel, seconds);
    channels.clear();
}

// Channels are stopped before the sounds they play are released. Both lists end empty, so a second
// call, such as the destructor's, does nothing more.
void CutsceneAnimator::Stop() {
    FadeChannels(0.0f);
    vq_audio_api_t* audio = Audio();
    for (const KeptSound& entry : kept_sounds)
        if (entry.loaded && audio && audio->ReleaseSound) audio->ReleaseSound(entry.sound);
    kept_sounds.clear();
}
