#pragma once
// What the probe program's "stage" and "mark" verbs do: load and start a stage with its camera
// straight above the stage's centre, then step it by 1/60 s and draw it once a frame; find a
// marker's window coordinates. The verbs are registered by the game's program with the probe's
// verb registry; these calls are the verbs' bodies.

// Loads and starts the stage file (the world rendering installed); false with a log line when it
// does not load.
bool RenderStage_ProbeStage(const char* path);
// One frame of the probed stage: a 1/60 s step, then the scene drawn under the stage camera.
// Nothing without a probed stage.
void RenderStage_ProbeFrame();
// The window coordinates of the first marker of that name in the probed stage; logs
// "Probe program: marker 'NAME' at X,Y" (or that it is not found) and answers false when missing.
bool RenderStage_ProbeMark(const char* name, int* x, int* y);
// Drops the probed stage (its objects freed, the world rendering left installed).
void RenderStage_ProbeEnd();

// The world a probed stage lives in when the running program has not built the game's own (the
// probe program): brought up by the first "stage" verb, taken down at the probe's shutdown after
// the probed stage. Null entries: there is nothing to bring up or take down.
struct RenderStageProbeWorld {
    bool (*start)();
    void (*stop)();
};

// Registers the probe verbs (`kvorn --probe FILE`) with the engine's registry:
//   FRAME stage PATH   loads and starts the stage PATH (the world brought up first) and from then
//                      on steps it by 1/60 s and draws it every frame;
//   FRAME mark NAME    logs the window coordinates of the probed stage's marker NAME.
// The world record is copied; a later registration replaces it.
void RenderStage_RegisterProbeVerbs(const RenderStageProbeWorld* world);
