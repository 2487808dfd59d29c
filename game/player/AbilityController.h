#pragma once
// The special abilities a player record runs, owned by the record. The abilities themselves come
// with the player's special abilities; until then the controller holds none, and stopping them
// says once that there is nothing to stop.
class CindervalePlayer;

class AbilityController {
public:
    explicit AbilityController(CindervalePlayer* owner) : owner_(owner) {}
    // Stops every running ability; with call_stop each ability's own stop runs first.
    void StopAll(bool call_stop);
    CindervalePlayer* GetOwner() const { return owner_; }

private:
    CindervalePlayer* owner_;
};
