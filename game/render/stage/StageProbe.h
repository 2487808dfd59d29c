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
