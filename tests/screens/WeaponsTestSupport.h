// Test set-up of the weapons side of the shop: weapon files and a weapons list in the test's data
// folder (the weapons are named by their full paths there, Id()), and the fire-mode screen with
// components the test makes instead of its layout.
#pragma once

#include <string>
#include <deque>
#include <vector>

#include "ShopTestSupport.h"
#include "screens/KvornSelectFiremode.h"

// The fire-mode screen with "Weapon_0" .. "Weapon_<tiles - 1>" and the card's components.
class TestFiremode : public KvornSelectFiremode {
public:
    explicit TestFiremode(int tiles = 6) : tiles_(tiles) {}
    bool OnLoad() override;
    UIComp* Tile(int n);

private:
    int tiles_;
};

namespace weaponstest {
struct Weapon {
    std::string id;          // "weapons/<name>.xml" in the data folder
    std::string node_extra;  // attributes of the WEAPONS node (medal_requirement, purchase_cost, ...)
    std::string parameters;  // attributes of the weapon file's PARAMETERS node
};
}  // namespace weaponstest

class WeaponsTest : public ShopTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The weapon files and the weapons list (in this order), then the progression state reads it.
    void WriteWeapons(const std::vector<weaponstest::Weapon>& weapons);
    // The shipped three: pistol (free, bought), smg (900 at 3 medals), shotgun (1500 at 6).
    void WriteShippedLike();
    // All medals of the test's one mission (3).
    void EarnMedals() { Meta().EarnAllMedals(); }
    // The weapon id of a file written by WriteWeapons.
    std::string Id(const std::string& relative) const { return folder_ + "/" + relative; }
    const char* IdC(const std::string& relative) {
        ids_.push_back(Id(relative));
        return ids_.back().c_str();
    }
    // The analytics form of a weapon id.
    std::string Bare(const std::string& relative) const;
    std::deque<std::string> ids_{};
};
