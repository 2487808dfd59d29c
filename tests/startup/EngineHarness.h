// A small engine for frame tests: service table, mutexes, console history, a program record of
// counters, the null renderer and a clock the test moves.
#pragma once

#include "core/ProgramDescription.h"
#include "core/runtime/EngineState.h"

#include <string>
#include <vector>

struct ProgramCalls {
    int init = 0, shutdown = 0, update = 0, draw = 0;
    std::vector<float> update_steps;
    std::vector<float> draw_steps;
    std::vector<int> event_types;
    int init_result = 1;
    void (*on_update)(float) = nullptr;
    void (*on_draw)(float) = nullptr;
};

ProgramCalls& Calls();

class EngineHarness {
public:
    EngineHarness();
    ~EngineHarness();

    // The fake clock: frames read it, sleeps move it and are recorded.
    static int64_t now_ns;
    static std::vector<int64_t> sleeps;

    vq_program_t program;
    vq_engine_state_t* state;

    void RunFrameAt(int64_t ns);
    // Console lines containing text, in order.
    std::vector<std::string> Lines(const std::string& text) const;
    int CountLines(const std::string& text) const { return (int)Lines(text).size(); }
};
