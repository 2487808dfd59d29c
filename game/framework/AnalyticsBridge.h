#pragma once
// The game's hooks for an analytics service. This build sends its statistics through the engine's
// statistic service alone (VQ_Statistic_SendEvent): the hooks are empty.
class AnalyticsBridge {
public:
    static void Init() {}
    static void Update(float seconds) { (void)seconds; }
    static void Flush() {}
};
