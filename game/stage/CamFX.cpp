#include "stage/CamFX.h"

#include <cmath>

CamShake::CamShake() {
    for (int i = 0; i < 3; ++i) phase[i] = base_amplitude[i] = amplitude[i] = frequency[i] = 0.0f;
}

CamShake::CamShake(float seconds, float amplitudeValue, float frequencyHz) : CamShake() {
    duration = seconds;
    for (int i = 0; i < 3; ++i) {
        phase[i] = 0.0f;
        base_amplitude[i] = amplitude[i] = amplitudeValue;
        frequency[i] = frequencyHz;
    }
}

void CamShake::Update(float dt) {
    elapsed += dt;
    // A duration of zero or less would divide by zero: such a shake has faded out already.
    float a = duration > 0.0f ? 1.0f - fminf(elapsed / duration, 1.0f) : 0.0f;
    const double kTwoPi = 6.283185307179586;
    for (int i = 0; i < 3; ++i) {
        amplitude[i] = base_amplitude[i] * a;
        displacement[i] = (float)(sin(((double)phase[i] + elapsed) * kTwoPi * frequency[i]) * amplitude[i]);
    }
}
