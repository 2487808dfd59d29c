// Probe verb "rand": the gameplay generator's next value, for checks that compare the gameplay
// sequence of two runs (it takes the value from the sequence, as any gameplay draw would).
#include <cstdlib>

#include "core/Log.h"
#include "ios/ProbeScript.h"

static void NextRandom(const char*) { VQ_Log(0, "Probe program: rand %d", rand()); }

static ProbeVerb g_rand_verb("rand", NextRandom);
