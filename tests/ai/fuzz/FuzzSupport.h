#pragma once
// What the behaviour fuzzers share: reading the input byte by byte, one stage kept for all inputs
// (flat and open, with its pathfinder, or filled by the fuzzer), keeping every actor awake and
// emptying the stage again at an input's end.
#include <cstddef>
#include <cstdint>

class Stage;

struct FuzzInput {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // A number that is now and then not finite, negative or huge: NaN, -5, 1e30, infinity, 2 or
    // a small step of 1/16.
    float Number();
    // One of the count entries.
    template <typename T>
    const T& Pick(const T* list, int count) {
        return list[Byte() % count];
    }
};

// The shared stage (below) of width × height cells of 60 units, every cell plain ground, with a
// pathfinder; null when it cannot be made. CloseFuzzStage empties it again. The pathfinder is
// built once and kept between inputs of the same size until an input changes its connections.
Stage* OpenFlatFuzzStage(int width, int height);
void CloseFuzzStage();

// The stage all inputs of a fuzzer share, made at the first call and kept: making and freeing its
// pools for each input cost more than most inputs. Init (or a load) fills it for an input;
// EndFuzzInput empties it again.
Stage* SharedFuzzStage();
// A shared stage of width × height cells of 60 units, every cell plain ground, no pathfinder; null
// when it cannot be made.
Stage* OpenPlainFuzzStage(int width, int height);
// Empties the shared stage at an input's end, so that what the input made is freed within it:
// libFuzzer runs an input again, and scans the heap for leaks, when it leaves more allocations
// than frees.
void EndFuzzInput();

// Every actor counts as seen now and awake, so that each one updates in the step that follows.
void WakeAllActors(Stage* stage);
