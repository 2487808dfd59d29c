// The cut-scene player's property animations: one frame of 500 active property actions, each
// handing its value to the screen script's SetProperty through the player, against the same 500
// calls made directly through LuaManager in a plain loop (the player's own share of the cost).
#include <benchmark/benchmark.h>

#include <string>

#include "screens/CutsceneAnimator.h"
#include "script/LuaManager.h"

namespace {

const int kActions = 500;
const char kScript[] = "moved = 0\nfunction SetProperty(name, value) moved = moved + value end\n";

lua_State* Script() {
    static lua_State* state = nullptr;
    if (!state) {
        LuaManager::Init();
        state = LuaManager::NewState();
        LuaManager::ExecLuaString(state, kScript);
    }
    return state;
}

void BM_AdvanceWith500PropertyActions(benchmark::State& state) {
    CutsceneAnimator animator;
    animator.script = Script();
    for (int i = 0; i < kActions; ++i) {
        CutsceneAnimator::Action action;
        action.kind = CutsceneAnimator::SET_PROPERTY;
        action.property = "prop_" + std::to_string(i);
        action.start = 0.0;
        action.duration = 1e9;
        action.from = 0.0;
        action.to = 1.0;
        action.curve = CutsceneAnimator::EASE_BOTH;
        animator.actions.push_back(action);
    }
    animator.Advance(0.001);
    for (auto _ : state) animator.Advance(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * kActions);
    animator.script = nullptr;
}
BENCHMARK(BM_AdvanceWith500PropertyActions);

void BM_500DirectLuaCalls(benchmark::State& state) {
    lua_State* L = Script();
    std::string names[kActions];
    for (int i = 0; i < kActions; ++i) names[i] = "prop_" + std::to_string(i);
    double value = 0.0;
    for (auto _ : state) {
        value += 1.0 / 60.0;
        for (int i = 0; i < kActions; ++i)
            LuaManager::CallFunctionWithStringAndNumber(L, "SetProperty", names[i].c_str(), value);
    }
    state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(BM_500DirectLuaCalls);

}  // namespace
