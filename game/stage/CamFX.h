#pragma once
// Camera effects: the game camera owns them once added and adds every effect's displacement to
// its position each frame. The only kind made is a shake that fades out over its duration.

class CamFX {
public:
    CamFX() : duration(0.0f), elapsed(0.0f) { displacement[0] = displacement[1] = displacement[2] = 0.0f; }
    virtual ~CamFX() {}
    // Advances the elapsed time; kinds also recompute their displacement.
    virtual void Update(float dt) { elapsed += dt; }
    // A finished effect is removed by its owner. An effect of no duration is finished at once.
    bool IsFinished() const { return duration <= elapsed; }

    float duration;  // seconds
    float elapsed;   // seconds
    float displacement[3];
};

class CamShake : public CamFX {
public:
    CamShake();
    // One amplitude and frequency on all three axes, phases 0; callers may set phases after.
    CamShake(float duration, float amplitude, float frequency);
    void Update(float dt) override;

    float phase[3];  // 0..1
    float base_amplitude[3];
    float amplitude[3];
    float frequency[3];  // Hz
};
