#pragma once
// World rendering's probe verbs (`kvorn --probe FILE`): "model NAME [ANIM]". The game's program
// registers them through the engine's probe-verb registry.
void World_RegisterModelProbeVerbs();
