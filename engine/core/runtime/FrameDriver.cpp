/*
 * Runs one frame of the engine: it measures the time step, then under the engine lock leads input,
 * sound, extensions, program and renderer through a fixed order of steps, and finally does chores
 * that need no renderer. The steps communicate through the shared engine state, above all the time
 * step, the orientation and the reinit flags. A change of video parameters is first accepted, then
 * announced by an event during a frame, and applied at the start of the next drawn one. Entries of
 * the graphics table may be null and are tested before use.
 */
#include "core/runtime/FrameDriver.h"

#include "audio/SoundSystem.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/runtime/Autoscale.h"
#include "core/runtime/DeveloperOverlays.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/ExtensionModule.h"
#include "core/runtime/FrameGraphics.h"
#include "core/runtime/FrameTimes.h"
#include "core/runtime/HostDisplay.h"
#include "core/runtime/Startup.h"
#include "renderer_vulkan/RendererImplementation.h"

#include <math.h>
#include <string.h>

static vq_frame_clock_fn g_clock_now;
static vq_frame_sleep_fn g_clock_sleep;

// Replaces the clock and the sleep of the frame limiter, both in nanoseconds; null brings back the
// engine's own. Replace them together: the limiter sleeps with one and measures the result with
// the other, so a mixed pair would disagree about the time passed.
void VQI_SetFrameClock(vq_frame_clock_fn now, vq_frame_sleep_fn sleep_for) {
    g_clock_now = now;
    g_clock_sleep = sleep_for;
}

static int64_t frame_clock_now() { return g_clock_now ? g_clock_now() : VQ_GetPreciseTime(); }
static void frame_clock_sleep(int64_t ns) {
    if (g_clock_sleep)
        g_clock_sleep(ns);
    else
        VQ_Threading_SleepFor(ns);
}

// ---- Time step ---------------------------------------------------------------------------------

float VQI_ClampFrameTimeDelta(double seconds) {
    // A long stall is replaced by a normal step, not cut to the limit: 0.25 s becomes about 0.03
    // s, while 0.2 s passes unchanged. The game then doesn't leap ahead after a pause in the
    // process.
    if (seconds > 0.2) return 0.030303031f;
    if (seconds < 0.0) {
        if (VQ_IsDeveloperModeEnabled())
            VQ_Popup(1, "VQI_DetermineFrameTimeDelta(): time delta is negative (%g)", seconds);
        // A clock that ran backwards still yields a small positive step. Exactly 0 isn't caught
        // here and passes as 0.
        return 0.001f;
    }
    return (float)seconds;
}

static void trace_game_clock(vq_engine_state_t* state) {
    const int64_t quarter = 250000000;
    int64_t before = state->game_time_ns;
    // Adding 0.5 rounds to the nearest nanosecond, since the cast alone would cut off and lose a
    // little each frame. Game time sums the steps after clamping, so it can lag behind real time.
    state->game_time_ns += (int64_t)((double)state->time_step * 1e9 + 0.5);
    // Logs when the sum enters a new quarter second: going from 240 to 256 ms changes the quotient
    // from 0 to 1. A step across several quarters still logs once.
    if (state->trace_clock && state->game_time_ns / quarter != before / quarter)
        VQ_Log(0, "Clock %lld ms", (long long)(state->game_time_ns / 1000000));
}

float VQI_DetermineFrameTimeDelta(void) {
    vq_engine_state_t* state = VQI_GetEngineState();
    int64_t now = frame_clock_now();
    bool first = !state->has_previous_time;
    if (first) {
        // The first frame has nothing to measure against, so it starts from now: its step is 0,
        // and it is neither limited nor recorded.
        state->previous_time_ns = now;
        state->has_previous_time = true;
    }
    if (!first && !state->vsync && state->frame_period_ns > 0) {
        // With a period of 16666667 ns and 10000000 ns already used, 6666667 ns are left to sleep.
        // A frame that overran its period doesn't wait. With vsync on, this limiter is off.
        int64_t remaining = state->frame_period_ns - (now - state->previous_time_ns);
        if (remaining > 0) {
            frame_clock_sleep(remaining);
            // Measured after the sleep, so the limit holds: the frame lasts one period and the
            // next one's work is measured from here.
            now = frame_clock_now();
        }
    }
    // Records the real duration, including the sleep, before clamping or a fixed step changes the
    // figure.
    if (!first) VQI_RecordFrameTime(now - state->previous_time_ns);
    double seconds = (double)(now - state->previous_time_ns) * 0.000000001;
    state->previous_time_ns = now;
    // A fixed step replaces the measured time, but the measuring and limiting above still happen,
    // so the pace and the statistics remain real.
    if (state->fixed_step_ns > 0)
        state->time_step = first ? 0.0f : (float)((double)state->fixed_step_ns * 0.000000001);
    else
        state->time_step = VQI_ClampFrameTimeDelta(seconds);
    trace_game_clock(state);
    return state->time_step;
}

// ---- Overlay zoom and the screen transform ----------------------------------------------------

static bool is_program_landscape(const vq_program_t* program) {
    return program && program->reference_height < program->reference_width;
}

static uint32_t program_orientation_kind(const vq_program_t* program) {
    return is_program_landscape(program) ? VQ_ORIENTATION_LANDSCAPE_LEFT : VQ_ORIENTATION_PORTRAIT;
}

// Depends on display size, zoom, device orientation and program size, and must run again when one
// of them changes. VQI_RunFrame calls it in each frame that it carries out.
void VQI_UpdateZoomOffsets(void) {
    vq_engine_state_t* state = VQI_GetEngineState();
    VQI_ComputeZoomOffsets(state->display_width, state->display_height, state->autoscale.zoom,
                           state->orientation.device_buffer != program_orientation_kind(VQI_GetCurrentProgram()),
                           &state->autoscale.zoom_offset_x, &state->autoscale.zoom_offset_y);
}

void VQI_SetOverlayZoom(float factor) {
    vq_engine_state_t* state = VQI_GetEngineState();
    // A locked zoom discards the requested factor and stays at 1.
    state->autoscale.zoom = state->autoscale.zoom_locked ? 1.0f : factor;
    VQI_UpdateZoomOffsets();
}

// The tolerance absorbs rounding, so a factor that is 1 but for float noise doesn't send the frame
// through the zoom targets.
static bool zoom_active(const vq_engine_state_t* state) {
    return fabsf(state->autoscale.zoom - 1.0f) >= 0.000001f && !state->autoscale.zoom_suspended;
}

// Fills a matrix with the translation in m[3] and m[7], mapping the program's centre to the
// display's centre. For a 1280x720 program on 1920x1080 at scale 1.5, m[3] is 1.5 * -640 + 960 =
// 0, so x = 0 lands on 0 and x = 1280 on 1920.
void VQI_ComputeScreenTransform(float m[16]) {
    const vq_engine_state_t* state = VQI_GetEngineState();
    const vq_program_t* program = VQI_GetCurrentProgram();
    float w = program ? (float)program->width : 0.0f, h = program ? (float)program->height : 0.0f;
    // Composed as centre-to-display * scale * rotation * move-to-origin; each a 2D affine map.
    float a = 1, b = 0, c = 0, d = 1;  // linear part
    bool device_differs = state->orientation.device_buffer != program_orientation_kind(program);
    if (state->orientation.rotated_output && device_differs) {
        // The angle is in degrees; run_drawing_steps stores it before it asks for this transform.
        double radians = state->orientation.angle * 0.017453292519943295;
        float cs = (float)cos(radians), sn = (float)sin(radians);
        a = cs, b = -sn, c = sn, d = cs;
    }
    if (state->autoscale.enabled || state->autoscale.zoom != 1.0f) {
        float sx = state->autoscale.scale_x, sy = state->autoscale.scale_y;
        // With autoscale off only the zoom counts, whatever the stored scales still hold.
        if (!state->autoscale.enabled) sx = sy = 1.0f;
        // The scale acts after the rotation, along the display's axes, so the two factors trade
        // places when device and program orientation differ.
        if (state->autoscale.enabled && device_differs) {
            float t = sx;
            sx = sy;
            sy = t;
        }
        sx *= state->autoscale.zoom;
        sy *= state->autoscale.zoom;
        // Scaling whole rows puts the scale to the left of the rotation. Scaling columns instead
        // would stretch along the program's axes.
        a *= sx, b *= sx, c *= sy, d *= sy;
    }
    float tx = -0.5f * w, ty = -0.5f * h;
    memset(m, 0, 16 * sizeof(float));
    m[0] = a, m[1] = b, m[3] = a * tx + b * ty + 0.5f * (float)state->display_width;
    m[4] = c, m[5] = d, m[7] = c * tx + d * ty + 0.5f * (float)state->display_height;
    m[10] = 1, m[15] = 1;
}

void VQI_SetupScreenTransform(void) {
    const vq_frame_graphics_t* graphics = VQI_GetFrameGraphics();
    // Nothing is pushed without this entry; the pop in run_drawing_steps tests the same entry,
    // which keeps the stack balanced.
    if (!graphics->PushWorldTransform) return;
    float m[16];
    VQI_ComputeScreenTransform(m);
    graphics->PushWorldTransform(m);
}

// Covers the area around the program with black, in program coordinates, so the screen transform
// must still be pushed. While the screen turns, both pairs of bars are drawn whatever the offsets,
// because the tilted picture uncovers all sides.
void VQI_DrawLetterbox(void) {
    const vq_engine_state_t* state = VQI_GetEngineState();
    const vq_frame_graphics_t* graphics = VQI_GetFrameGraphics();
    const vq_program_t* program = VQI_GetCurrentProgram();
    bool rotating = state->orientation.current != state->orientation.target;
    if (state->autoscale.offset_y <= 0 && state->autoscale.offset_x <= 0 && !rotating) return;
    if (!graphics->DrawRect || !graphics->SetColor || !program) return;
    float w = (float)program->width, h = (float)program->height;
    graphics->SetColor(0, 0, 0);
    if (state->autoscale.offset_y > 0 || rotating) {
        // For 1280x720 this bar runs from x -1280 to 2560 at y 720 to 1440. Three widths also
        // cover the corners beside the program.
        graphics->DrawRect(-w, h, 3 * w, h);
        graphics->DrawRect(-w, -h, 3 * w, h);
    }
    if (state->autoscale.offset_x > 0 || rotating) {
        // The side bars reach one unit past the top and bottom edges, so they overlap the other
        // pair without a gap.
        graphics->DrawRect(w, -1, w, h + 2);
        graphics->DrawRect(-w, -1, w, h + 2);
    }
    // Back to white, or whatever is drawn next would come out black.
    graphics->SetColor(1, 1, 1);
}

// ---- Re-initialisation -------------------------------------------------------------------------

static bool is_resolution_supported_for(const vq_video_parameters_t* p);

// Checks a request and settles the size; true means accepted, not yet applied. The frame loop
// carries it out later. Requests are refused while an earlier one is pending, and before there is
// a program and a renderer.
bool VQ_ReinitializeWithParameters(vq_video_parameters_t* parameters) {
    vq_engine_state_t* state = VQI_GetEngineState();
    if (!parameters || state->reinit_pending || !VQI_GetCurrentProgram() || !state->renderer) return false;
    state->video_parameters = *parameters;
    // All adjustments below go into the engine's copy. The caller's struct is left as it was, so
    // the final size has to be read from the state.
    vq_video_parameters_t* working = &state->video_parameters;
    VQ_Log(3, "Attempting to reinitialize with parameters: %dx%d windowed=%d", working->width, working->height,
           working->windowed);
    if (working->windowed && state->allow_all_resolutions) {
        VQ_Log(0, "Allowing all resolutions.");
        state->reinit_accepted = true;
        return true;
    }
    const char* mode = working->windowed ? "windowed" : "fullscreen";
    auto take_display = [&]() {
        working->width = state->display_width;
        working->height = state->display_height;
    };
    // A zero in either dimension asks for the display size; the other dimension is then ignored.
    if (working->width == 0 || working->height == 0) {
        VQ_Log(0, "Selecting optimal resolution for %s%s.", mode, "");
        take_display();
    }
    // The requested size survives only with FREE_RESOLUTION and a display that supports it.
    // Otherwise the display size takes its place, so 800x600 without that feature becomes
    // 1920x1080 on such a display.
    if (!(VQ_HasFeature("FREE_RESOLUTION") && is_resolution_supported_for(working))) {
        VQ_Log(0, "Selecting optimal resolution for %s%s.", mode, "");
        VQ_Log(0, "Desktop size %dx%d.", state->desktop_width, state->desktop_height);
        take_display();
        VQ_Log(0, "Selected resolution %dx%d.", working->width, working->height);
    }
    VQ_Log(0, "Selected resolution %dx%d", working->width, working->height);
    bool result;
    if (is_resolution_supported_for(working)) {
        VQ_Log(0, "Resolution %dx%d is supported by device.", working->width, working->height);
        state->reinit_refusals = 0;
        result = true;
    } else {
        VQ_Log(0, "Resolution %dx%d not available.", working->width, working->height);
        // Before giving up, the display size is tried once more as a window.
        working->windowed = 1;
        VQ_Log(0, "Selecting optimal resolution for %s%s.", "windowed", "");
        take_display();
        if (is_resolution_supported_for(working)) {
            state->reinit_refusals = 0;
            result = true;
        } else {
            VQ_Popup(1, "Requested resolution %dx%d (windowed=%d) not available.", working->width, working->height,
                     working->windowed);
            state->reinit_refusals++;
            // After a refusal the parameters return to the last applied ones, so the state doesn't
            // describe a mode that was never set. The refusal count starts again at 0 once a size
            // passes the support test.
            working->width = state->last_applied.width;
            working->height = state->last_applied.height;
            working->windowed = state->last_applied.windowed;
            result = false;
        }
    }
    state->reinit_accepted = result;
    return result;
}

static bool is_resolution_supported_for(const vq_video_parameters_t* p) {
    return VQI_IsResolutionSupportedOnDisplay(p->display_index, p->width, p->height, p->windowed);
}

// Runs between frames, before the renderer begins one, since both the sound system and the display
// mode may be changed here.
void VQI_ApplyPendingReinit(void) {
    vq_engine_state_t* state = VQI_GetEngineState();
    vq_program_t* program = VQI_GetCurrentProgram();
    if (state->last_applied.no_sound && !VQ_HasFeature("NO_SOUND") && program) {
        state->last_applied.no_sound = program->no_sound;
        VQI_GetSoundSystem()->Reinitialize();
        program->no_sound = 0;
    }
    // After post-initialisation the host carries a mode request out (a lost device is the
    // renderer's own business); the screens then lay themselves out for the new size.
    const bool mode_request = !state->reinit_full;
    // Cleared before the event goes out, because VQ_ReinitializeWithParameters refuses requests
    // while this flag is set and a handler may want to make one. The kind of request was read
    // above for the same reason.
    state->reinit_pending = false;
    state->reinit_full = false;
    if (mode_request && VQI_ApplyDisplayMode(&state->video_parameters)) {
        vq_event_t event;
        memset(&event, 0, sizeof(event));
        event.type = VQ_EVENT_VIDEO_REINIT;
        // Marks the event sent after the mode has been changed; the one from deliver_reinit_event,
        // sent beforehand, leaves this byte 0.
        event.small.b[0] = 1;
        VQI_DeliverEventDirect(&event);
    }
}

static void deliver_reinit_event() {
    vq_event_t event;
    memset(&event, 0, sizeof(event));
    event.type = VQ_EVENT_VIDEO_REINIT;
    VQI_DeliverEventDirect(&event);
}

// ---- The frame ----------------------------------------------------------------------------------

static void report_unpopped_stacks(const int32_t before[VQ_FRAME_STACK_COUNT],
                                   const int32_t after[VQ_FRAME_STACK_COUNT]) {
    // The order must match the heights that GetStackHeights fills in, as the index is all that
    // links a message to its stack.
    static const char* const messages[VQ_FRAME_STACK_COUNT] = {
        "vq_program_t::Draw() has not popped all pushed world transforms.",
        "vq_program_t::Draw() has not popped all pushed view transforms.",
        "vq_program_t::Draw() has not popped all pushed projection transforms.",
        "vq_program_t::Draw() has not popped all pushed shaders.",
        "vq_program_t::Draw() has not popped all pushed render targets.",
    };
    for (int i = 0; i < VQ_FRAME_STACK_COUNT; i++) {
        // A stack that shrank is reported as well as one that grew. Nothing is corrected here, and
        // if heights can't be read both arrays stay 0 and no message appears.
        if (before[i] != after[i]) VQ_Popup(2, "%s", messages[i]);
    }
}

// Needs the engine lock held and a renderer that is ready; VQI_RunFrame sees to both. The local t
// is the program's time and can drop to 0, while state->time_step keeps the frame's own.
static void run_drawing_steps(vq_engine_state_t* state, vq_program_t* program) {
    const vq_frame_graphics_t* graphics = VQI_GetFrameGraphics();
    RendererImplementation* renderer = state->renderer;
    VQI_BeginFrameStatistics();
    float t = state->time_step;

    for (int i = 0; i < VQI_GetInputImplementationCount(); i++) VQI_GetInputImplementation(i)->PreFrame();

    SoundSystem* sound = VQI_GetSoundSystem();
    {
        // The lock covers this block only and is free again before extensions or the program run,
        // which may use the sound system themselves.
        std::lock_guard<std::mutex> lock(sound->GetLock());
        if (sound->GetImplementation()) sound->GetImplementation()->PreFrame();
        sound->Update(state->time_step);
    }

    // A pause stops extensions, rotation and program, but the sound update above has already had
    // the full step.
    if (VQI_IsProgramPausedByExtensions()) t = 0.0f;
    VQI_UpdateExtensions(t);

    vq_orientation_state_t* orientation = &state->orientation;
    if (orientation->target != orientation->current) {
        orientation->rotation_elapsed += t;
        if (orientation->rotation_elapsed >= orientation->rotation_duration) {
            orientation->rotation_elapsed = 0.0f;
            orientation->current = orientation->target;
        }
    }

    // Placed before BeginFrame, so a display mode never changes inside a begun frame.
    if (state->reinit_pending) VQI_ApplyPendingReinit();

    renderer->BeginFrame(0);
    if (graphics->BeginFrameDrawing) graphics->BeginFrameDrawing();
    renderer->OnFrameStarted();

    orientation->allowed = program->width > program->height ? 12u : 3u;
    float a = VQI_OrientationAngle(orientation->current);
    if (orientation->target != orientation->current && orientation->rotation_duration > 0.0f) {
        float b = VQI_OrientationAngle(orientation->target);
        float s = orientation->rotation_elapsed / orientation->rotation_duration;
        // Eases the turn in and out: from 0 to 90 degrees at a quarter of the duration the weight
        // is 0.0625 * 2.5 = 0.15625, so the angle is about 14 degrees instead of 22.5.
        a = a + (b - a) * s * s * (3.0f - 2.0f * s);
    }
    orientation->angle = a;

    // Must follow the angle, which the transform reads, and precede all drawing by the program.
    VQI_SetupScreenTransform();

    // Decided once per frame. The program may change the zoom in Update, and the targets prepared
    // here must still be matched by the pop after Draw.
    bool zoomed = zoom_active(state);
    if (zoomed && graphics->PrepareZoomTargets)
        graphics->PrepareZoomTargets(state->display_width, state->display_height);

    if (!state->program_initialized) {
        VQ_Log(3, "Initializing Program '%s'..", program->title);
        // Set before Init, so Init is tried only once. After a failure the program is still
        // updated and drawn.
        state->program_initialized = true;
        if (program->Init())
            VQ_Log(3, "Program initialization OK. Running program '%s' version %s.", program->title, program->version);
        else
            VQ_Popup(2, "Program initialization failed.");
    }

    // Turns an accepted request into a pending one and announces it now, while the old mode is
    // still in force. The change itself waits for the next pass, which applies it before
    // BeginFrame.
    if (state->reinit_accepted) {
        state->reinit_accepted = false;
        state->reinit_pending = true;
        state->reinit_full = false;
        deliver_reinit_event();
    }

    VQI_DispatchEvents();
    // Update is left out when t is 0, as in the first frame or during a pause. Events, main thread
    // calls and Draw still run.
    if (t > 0.0f) program->Update(t);
    VQI_RunMainThreadCalls();

    int32_t before[VQ_FRAME_STACK_COUNT] = {0}, after[VQ_FRAME_STACK_COUNT] = {0};
    // Taken right around Draw, so the transform and targets pushed earlier in the frame don't
    // count as leftovers.
    if (graphics->GetStackHeights) graphics->GetStackHeights(before);
    if (state->black_screen) {
        if (graphics->ClearScreen) graphics->ClearScreen(0, 0, 0);
    } else {
        program->Draw(t);
    }
    if (graphics->GetStackHeights) graphics->GetStackHeights(after);
    report_unpopped_stacks(before, after);

    if (graphics->ResetState) graphics->ResetState();
    if (graphics->FoldFrameCounters) graphics->FoldFrameCounters();

    if (VQ_IsDeveloperModeEnabled() && VQ_HasFeature("DRAW_SOUND_CHANNELS")) VQI_DrawSoundChannels();

    // Leaves the zoom targets that were prepared before Update and puts their picture on the
    // cleared screen. The letterbox comes after it, so the bars end up on top.
    if (zoomed) {
        if (graphics->PopRenderTargets) graphics->PopRenderTargets();
        if (graphics->ClearScreen) graphics->ClearScreen(0, 0, 0);
        if (graphics->DrawZoomTarget) graphics->DrawZoomTarget();
    }
    VQI_DrawLetterbox();
    // Undoes VQI_SetupScreenTransform once the bars are drawn. Testing the push entry too avoids
    // popping a transform that was never pushed.
    if (graphics->PopWorldTransform && graphics->PushWorldTransform) graphics->PopWorldTransform();
    renderer->OnFrameFinishing();

    VQI_DrawDeveloperOverlays(t);

    // The program may have stopped the engine during this frame, so the state is asked again
    // before resources are uploaded.
    if (VQI_IsEngineRunning() && state->renderer_ready) {
        uint32_t start = VQ_GetTime();
        if (graphics->ProcessTextureReleases) graphics->ProcessTextureReleases();
        if (graphics->BufferManagerFrame) graphics->BufferManagerFrame();
        if (graphics->ProcessQueuedShaders) graphics->ProcessQueuedShaders();
        uint32_t spent = VQ_GetTime() - start;
        if (spent > 200) VQ_Popup(1, "Spent %i ms uploading resources to renderer!", (int)spent);
    }

    // Drawing still collected in a batch has to be closed before the flush and before the frame
    // ends.
    if (graphics->CloseBatch) graphics->CloseBatch();
    if (renderer->NeedsFlushBeforeEndFrame() && graphics->FlushRenderState) graphics->FlushRenderState();

    if (!renderer->EndFrame()) {
        state->reinit_pending = true;
        // Marks the reinit as the renderer's own, so VQI_ApplyPendingReinit clears the flags
        // without asking the host for a new display mode.
        state->reinit_full = true;
        deliver_reinit_event();
    } else if (renderer->WasLastFrameStill()) {
        VQI_RecordStillFrame();
    }

    {
        std::lock_guard<std::mutex> lock(sound->GetLock());
        if (sound->GetImplementation()) sound->GetImplementation()->PostFrame();
    }
    for (int i = 0; i < VQI_GetInputImplementationCount(); i++) VQI_GetInputImplementation(i)->PostFrame();

    VQI_EndFrameStatistics();
    state->frame_number++;
}

void VQI_RunFrame(void) {
    vq_engine_state_t* state = VQI_GetEngineState();
    vq_program_t* program = VQI_GetCurrentProgram();
    if (!VQI_IsEngineRunning() || !program) return;

    // Done before taking the lock, because the limiter may sleep here and other threads would
    // otherwise wait for it.
    VQI_DetermineFrameTimeDelta();
    VQI_LockEngineLock();

    // Without a ready renderer the program is neither updated nor drawn, but the chores below
    // still run.
    if (state->renderer && state->renderer_ready) run_drawing_steps(state, program);

    // Let threads that wait for the engine lock in before the display-independent chores. The
    // waiters are counted before unlocking: a waiter that takes the lock at once leaves the count.
    const bool waiters = VQI_GetEngineLockWaiters() > 0;
    VQI_UnlockEngineLock();
    // Taking the lock back at once could beat the waiting threads to it, so the frame steps aside
    // for a millisecond. Without waiters no time is given away.
    if (waiters) {
        VQ_Threading_Sleep(1);
        state->engine_lock_yields++;
    }
    VQI_LockEngineLock();

    // The scales and offsets are renewed before the zoom offsets and are thus up to date for the
    // next frame's transform.
    if (state->autoscale.enabled) VQI_RecomputeAutoscale();
    VQI_UpdateZoomOffsets();

    VQI_ShowQueuedPopups();

    ThreadContext* context = VQI_GetThreadContext();
    if (context && context->contextStack.Count() > 0) {
        VQ_Popup(2, "Popup context stack is not empty at the end of the frame.\n\nThread: '%s'",
                 VQI_GetCurrentThreadName());
        // Emptied after the report, so one forgotten entry isn't reported again in each later
        // frame.
        context->contextStack.Clear();
    }
    VQI_UnlockEngineLock();
}
