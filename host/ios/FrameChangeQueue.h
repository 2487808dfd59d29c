// Presses and releases held back so that each key or button changes at most once a frame: two
// changes of one key between two frames (a quick click or tap at a low frame rate) reach two
// frames, so code that reads the key's state sees it held for one frame, and the frame that sees
// a press sees the modifiers held with it. Once one change waits, every later change waits behind
// it, so the order between keys stays as it came.
#pragma once

#include <stdint.h>
#include <string.h>

template <int kSlots, int kCapacity>
class FrameChangeQueue {
public:
    // A change as it arrives: false when it may go now (it is then this frame's change of its
    // slot), true when it was held for a later frame. A full queue lets changes go.
    bool Hold(int slot, bool down, float x = 0, float y = 0) {
        if (slot < 0 || slot >= kSlots) return false;
        if ((count_ == 0 && !changed_[slot]) || count_ == kCapacity) {
            changed_[slot] = 1;
            return false;
        }
        held_[count_++] = Change{(int16_t)slot, down, x, y, frame_};
        return true;
    }
    // Once a frame, before the engine's frame: apply(slot, down, x, y) for the changes held in
    // earlier frames, in order, up to a slot's second change; what arrives from now on belongs
    // to the next frame.
    template <class Apply>
    void NextFrame(Apply&& apply) {
        uint8_t changed[kSlots] = {};
        int sent = 0;
        while (sent < count_ && held_[sent].frame != frame_ && !changed[held_[sent].slot]) {
            const Change change = held_[sent++];
            changed[change.slot] = 1;
            apply(change.slot, change.down, change.x, change.y);
        }
        memmove(held_, held_ + sent, (size_t)(count_ - sent) * sizeof held_[0]);
        count_ -= sent;
        memset(changed_, 0, sizeof changed_);
        frame_++;
    }
    int Count() const { return count_; }
    void Clear() { count_ = 0; }

private:
    struct Change {
        int16_t slot;
        bool down;
        float x, y;
        uint32_t frame;  // the frame it arrived in
    };
    uint8_t changed_[kSlots] = {};
    Change held_[kCapacity] = {};
    int count_ = 0;
    uint32_t frame_ = 0;
};
