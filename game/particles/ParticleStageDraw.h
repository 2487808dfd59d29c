#pragma once
// The stage's particle drawing: its main system and the emitters in view in both passes, then the
// model particle batches and the three particle bitmap batches (low, middle, high), in that order.
#include "stage/Stage.h"

// Bitmap particle quads go to the stage's particle bitmap batches from now on.
void Particles_InstallStageBatches();
void Particles_DrawStage(Stage* stage);
// The model particle batches go with the stage (their materials belong to its models).
void Particles_OnStageFreed(Stage* stage);
