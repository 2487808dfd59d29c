// Every text key the shipped data files name has its English text in localized-texts.xml and its
// German in data-de/language.xml: a mission, medal or tip added without its texts fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../actors/ActorsTestSupport.h"
#include "../script/LuaTestSupport.h"
#include "actors/WeaponType.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "framework/CindervaleGame.h"
#include "player/EnhancementSystem.h"
#include "ui/Localization.h"

namespace {

class ShippedTexts : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        namespace fs = std::filesystem;
        fs::copy(std::string(VQ_SOURCE_DIR) + "/data/data-de", root + "/data-de", fs::copy_options::recursive);
    }
    void TearDown() override {
        // A case writes a missions list of its own: the cached one must not outlive its folder.
        DataManager::ReleaseDatabaseByPath("kvorn/missions.xml");
        LocalizationManager::Shutdown();
        WeaponType::DeleteAll();
        ActorWorld::TearDown();
    }
    // The "Missing text" lines of the log after every data key was looked up in the language.
    std::vector<std::string> MissingIn(const char* locale) {
        // From before the language is set: setting it looks up the English texts of every key.
        luatest::LogMark();
        LocalizationManager::Init(locale);
        EXPECT_STREQ(LocalizationManager::GetLanguage(), locale);
        CindervaleGame::PassLocalizableTexts(true);
        std::vector<std::string> missing;
        for (const std::string& line : luatest::LogSince())
            if (line.find("Missing text '") != std::string::npos) missing.push_back(line);
        return missing;
    }
};

TEST_F(ShippedTexts, EveryDataKeyHasItsEnglishText) {
    for (const std::string& line : MissingIn("en")) ADD_FAILURE() << line;
}

TEST_F(ShippedTexts, EveryDataKeyHasItsGermanText) {
    for (const std::string& line : MissingIn("de")) ADD_FAILURE() << line;
    // The walk reached the data: a key of each kind was translated.
    const char* const keys[][2] = {
        {"Drill", "Drill"},
        {"Survive {PARM0} seconds", "Überlebe {PARM0} Sekunden"},
        {"Tutorial", "Übung"},
        {"Untouched", "Unberührt"},
        {"Walls stop bullets: fight from behind them.", "Mauern halten Kugeln auf: Kämpfe aus ihrer Deckung."},
        {"SENTENCE EXECYTED", "URTEIL VOLLSTRECKT"}};
    for (const auto& key : keys) EXPECT_STREQ(LocalizationManager::LocalizeKey(key[0]), key[1]);
}

// The check above sees a missing key: one added to the missions without its texts.
TEST_F(ShippedTexts, AMissionWithoutItsTextsIsFound) {
    Write("kvorn/missions.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"MAIN\"><node id=\"stages/x.xml\" "
          "name=\"Nameless mission\" desc=\"Drill\" /></array></root>");
    DataManager::ReleaseDatabaseByPath("kvorn/missions.xml");
    std::vector<std::string> missing = MissingIn("en");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("Missing text 'Nameless mission'"), std::string::npos) << missing[0];
}

}  // namespace
