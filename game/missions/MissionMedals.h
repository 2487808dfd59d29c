#pragma once
// The medal catalogue: a medal key ("TYPE", "TYPE=first" or "TYPE=first=second") becomes one shared
// entry with its type, parameters, texts, reward and icon, made on first use from
// "kvorn/medals.xml" and kept for the whole program. Also draws medal icons. Main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct vq_bitmap_t;
class MissionInfo;

enum MedalType : int32_t {
    MEDAL_UNKNOWN = 0,
    MEDAL_NONE = 1,
    MEDAL_ELIMINATE_TARGETS,
    MEDAL_HACK_TARGETS,
    MEDAL_UNSEEN,
    MEDAL_UNTOUCHED,
    MEDAL_ALL_ENEMIES,
    MEDAL_SWIFT,
    MEDAL_SAVIOR,
    MEDAL_SHARPSHOOTER,
    MEDAL_EFFICIENT,
    MEDAL_LOOTER,
    MEDAL_CATCHER,
    MEDAL_USE_WEAPON_X,
    MEDAL_USE_ABILITY_X,
    MEDAL_NO_KILLS,
    MEDAL_NO_PROPERTY_DAMAGE,
    MEDAL_MELEE_ONLY,
    MEDAL_NO_CIVILIAN_CASUALTIES,
    MEDAL_SURVIVE_X_SECONDS,
    MEDAL_DEFUSE_X_SECONDS,
    MEDAL_COLLECT_TARGETS,
    MEDAL_KILL_X_ENEMIES,
    MEDAL_KILL_ALL_ENEMIES_WITHIN_X_SECONDS,
    MEDAL_TYPE_COUNT
};

struct MissionMedal {
    std::string key;
    int32_t type = MEDAL_UNKNOWN;
    std::string name;  // localisation key
    std::string description;
    std::string description_template;
    bool has_first = false;
    std::string first_parameter;
    int32_t first_value = 0;
    bool has_second = false;
    std::string second_parameter;
    int32_t reward_credits = 1000;
    vq_bitmap_t* icon = nullptr;
};

class MissionMedals {
public:
    // The type code of a type name (0 for an unknown name or none).
    static int32_t TypeFromName(const char* name);
    static const char* TypeName(int32_t type);

    void LoadIcons();
    // The mark stamped over a goal that can no longer be achieved, as LoadIcons cached it (null
    // before); the screens draw this one instead of loading the picture again.
    vq_bitmap_t* NotAchievableMark() const { return not_achievable_; }
    // Never null; made on first use and kept.
    MissionMedal* GetMedal(const char* key);
    int GetNumberOfMedals() const { return (int)medals_.size(); }
    void DrawMedalIcon(const MissionMedal* medal, bool achieved, float x, float y, float scale) const;
    // The x of each drawn icon of a row of goals of these types in a component of that width:
    // goals of type NONE are skipped but still counted in the row's width.
    static std::vector<float> MedalRowPositions(const std::vector<int32_t>& types, float width);
    // The running mission's goals as a row of icons in a component's frame (the HUD pushes its
    // transform); `alpha` is the component's absolute alpha, `now` the UI clock in seconds.
    void DrawMedals(const MissionInfo& mission, float width, float height, float alpha, float now) const;
    // Forgets every entry (tests).
    void Clear() { medals_.clear(); }

private:
    void Fill(MissionMedal* medal);

    vq_bitmap_t* not_achievable_ = nullptr;
    vq_bitmap_t* panel_ = nullptr;
    std::vector<std::unique_ptr<MissionMedal>> medals_;
};
