#pragma once
// The metagame's one-time purchases that switch progression features on ("kvorn/research.xml",
// first array, node id = research id). A research counts as bought when the feature of its own id
// is enabled; buying it enables its `unlock_feature` (or the id) and marks it acknowledged. The
// research buttons of a screen are the components named "Research_<id>". The purchase itself goes
// through the purchase confirmation, which spends the credits and answers "PurchasedResearch" to
// the metagame. Main thread.
#include <cstdint>
#include <string>

class DMArray;
class DMNode;
class Screen;
class UIComp;

class ResearchManager {
public:
    // Where popups and tutorials go: the screens install them (tests record them); null: the screen
    // framework's OK popup, and no tutorial.
    struct Hooks {
        void (*popup)(const char* title, const char* text);
        void (*tutorial)(const char* step);
    };
    static void SetHooks(const Hooks* hooks);

    // Opens "kvorn/research.xml" (again).
    void Load();
    bool IsResearchAvailable(const char* id) const;
    bool IsResearchPurchased(const char* id) const;
    static bool IsFeatureEnabled(const char* name);
    // The cost; 999 when the research or its cost is missing.
    int32_t GetResearchCost(const char* id) const;
    // The medals needed; `fallback` when none is given.
    int32_t GetMedalRequirement(const char* id, int32_t fallback) const;
    void RefreshScreen(Screen* screen);
    // True when the component is a research button this manager handled.
    bool OnComponentClicked(UIComp* component);
    void OnMetagameMessage(const char* key, const char* value);

private:
    // The research node of the id (the data manager keeps the file), or null.
    DMNode* Find(const char* id) const;
};
