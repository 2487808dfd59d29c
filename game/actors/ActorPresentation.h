#pragma once
// Drawing and feedback helpers shared by the AIs, the player, the HUD and a developer tool:
// floating texts above actors, laser beams with fading ends and burn marks, model tints and
// scales of actors and their props, two HUD bars, the ability icon look-up and the icon writer.
// Main thread only.
#include <cstdint>
#include <string>

class Actor;
struct vq_bitmap_t;

// A floating text as the helpers fill it; the stage's particle system turns it into a text particle.
struct FloatingText {
    float life = 0.0f;  // seconds
    float position[3] = {};
    float velocity[3] = {};
    float colour[4] = {};
    float scale = 0.0f;
    int32_t motion_set = 0;  // 0 plain, 2 floating text
    std::string text;        // story lines run past any fixed size
    // The alpha over the text's life as (life fraction, alpha) keys in time order, which must live
    // for the whole run; none: the plain fade.
    const float (*alpha_keys)[2] = nullptr;
    int32_t alpha_key_count = 0;
};

// The particle library installs this hook: it hands out a record that the helpers fill, and the
// stage's particle system makes a text particle of it at its next update. Without it the
// floating-text helpers report once and give none.
typedef FloatingText* (*TextParticleSpawner)(const char* font, const char* text);
void ParticleSystem_SetTextParticleSpawner(TextParticleSpawner spawner);

FloatingText* ShowFloatingText(Actor* actor, const char* text, float r, float g, float b, float a, float scale);
FloatingText* ShowFloatingTextLimited(Actor* actor, const char* text);
FloatingText* ShowConfusedText(Actor* actor);
// The scattering angle of floating texts back to 0 (tests).
void ResetFloatingTextAngle();

// Packed colours: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
void DrawLaserQuad(const float from[3], const float to[3], vq_bitmap_t* bitmap, uint32_t colourTo, uint32_t colourFrom,
                   float widthScale);
// Returns the hit point (x, y) with useHit, else (0, 0).
void DrawLaserSegment(const float start[3], const float end[3], uint32_t colour, bool useHit, const float hit[3],
                      vq_bitmap_t* bitmap, float fadeIn, float fadeOut, float out[2]);
void DrawLaserBeam(const float start[3], const float end[3], uint32_t colour, bool useHit, const float hit[3],
                   float fadeIn, float fadeOut, float out[2]);
void DrawBurningLaser(const float start[3], const float end[3], uint32_t colour, bool useHit, const float hit[3],
                      float fadeIn, float fadeOut, float out[2]);

// Turrets and drones fade in and out of activation at 2 colour units per second.
void UpdateActivationColorFade(Actor* actor, float dt);

void DrawHudBar(vq_bitmap_t* background, vq_bitmap_t* fill, uint32_t colour, float x, float y, float fraction,
                float alpha, float width, float height);
void DrawHudBitmapBar(vq_bitmap_t* rest, vq_bitmap_t* fill, uint32_t colour, float x, float y, float fraction,
                      float alpha, float scale);

vq_bitmap_t* GetAbilityIcon(const char* abilityId);

// Renders the text on a W x H label and writes it as a PNG with the red background transparent.
// False (with a report) for sizes below 1 or above the maximum texture size, or a failed read-back.
bool WriteIconImages(int width, int height, const char* text, const char* path);
