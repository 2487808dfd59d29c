// The sound back end as the sound system sees it. One object while sound runs; every call is
// made with the sound system's mutex held.
#pragma once

#include <stdint.h>

struct vq_sound_t;
struct vq_sound_channel_t;

class SoundImplementation {
public:
    virtual ~SoundImplementation() {}
    // Name for the log ("Null", "OpenAL").
    virtual const char* GetName() = 0;
    // Opens the device. False leaves sound off; start-up goes on.
    virtual bool Initialize() = 0;
    // Once per frame, before and after the program's frame; empty in most back ends.
    virtual void PreFrame() = 0;
    virtual void PostFrame() = 0;
    // Closes the device; the object is deleted afterwards.
    virtual void Shutdown() = 0;
    // Gives a channel's back-end voice back.
    virtual void ReleaseChannel(vq_sound_channel_t* channel) = 0;
    // Frees a sound's back-end buffer; false when it had none.
    virtual bool FreeSoundBuffer(vq_sound_t* sound) = 0;
    // Stops a streaming channel; false leaves the channel alone.
    virtual bool StopStreamingChannel(vq_sound_channel_t* channel) = 0;
    // Whether the back end mixes on a thread of its own.
    virtual bool WantsMixerThread() { return false; }
};

// The back end that plays nothing: every call succeeds, no device, no thread.
class SoundImplementationNull : public SoundImplementation {
public:
    const char* GetName() override { return "Null"; }
    bool Initialize() override { return true; }
    void PreFrame() override { pre_frames++; }
    void PostFrame() override { post_frames++; }
    void Shutdown() override {}
    void ReleaseChannel(vq_sound_channel_t*) override {}
    bool FreeSoundBuffer(vq_sound_t*) override { return true; }
    bool StopStreamingChannel(vq_sound_channel_t*) override { return true; }

    uint64_t pre_frames = 0;  // counted so that tests can see the frame's calls
    uint64_t post_frames = 0;
};
