// CindervaleGame::CollectLocalizableTexts: every player-visible text of the game's data files
// goes through the localisation manager once, under comment headings, so that a translator's
// new-strings file lists them all. The databases stay in the data manager's cache: the metagame
// holds the same ones (a released database is freed under its readers).
#include <stdio.h>
#include <string.h>

#include "actors/WeaponType.h"
#include "framework/MissionHooks.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "framework/CindervaleGame.h"
#include "ui/Localization.h"

namespace {

// The localisation manager collects the texts it lacks in developer mode with a language set.
bool IsCollecting() { return VQ_IsDeveloperModeEnabled() && LocalizationManager::IsEnabled(); }

void Heading(const char* text, bool emptyLineBefore) {
    if (emptyLineBefore) LocalizationManager::LocalizeNewLine();
    LocalizationManager::LocalizeComment(text);
}

void Pass(const char* text) {
    if (text && *text) LocalizationManager::LocalizeKey(text);
}

template <typename Visitor>
void EachNode(DMDatabase* database, const char* arrayId, Visitor visit) {
    DMArray* array = database ? database->GetArray(arrayId) : nullptr;
    for (int i = 0; array && i < array->GetNumberOfNodes(); ++i) {
        if (DMNode* node = array->GetNodeByIndex(i)) visit(node);
    }
}

// Passes the named attributes of every node of one array of a file.
void PassArray(const char* path, const char* arrayId, const char* const* keys, int keyCount) {
    DMDatabase* database = DataManager::GetDatabase(path);
    EachNode(database, arrayId, [&](DMNode* node) {
        for (int k = 0; k < keyCount; ++k) Pass(node->GetValue(keys[k]));
    });
}

// Whether the word stands alone in the text (delimited by its ends, spaces, commas or semicolons).
bool HasWholeWord(const char* text, const char* word) {
    size_t length = strlen(word);
    for (const char* at = text ? strstr(text, word) : nullptr; at; at = strstr(at + 1, word)) {
        bool startOk = at == text || strchr(" ,;", at[-1]);
        bool endOk = at[length] == '\0' || strchr(" ,;", at[length]);
        if (startOk && endOk) return true;
    }
    return false;
}

void PassWeaponsAndAbilities() {
    DMDatabase* weapons = DataManager::GetDatabase("kvorn/weapons.xml");
    Heading("Fire modes and special notes", true);
    EachNode(weapons, "WEAPONS", [](DMNode* node) {
        const char* id = node->GetValue("id");
        WeaponType* type = id && *id ? WeaponType::Find(id) : nullptr;
        if (!type) return;
        // The weapon type keeps its fire-mode text as its lore and its special note as notes.
        Pass(type->lore.Get());
        Pass(type->notes.Get());
    });
    Heading("Ability names and descriptions", true);
    DMDatabase* abilities = DataManager::GetDatabase("abilities/abilities.xml");
    DMArray* abilityArray = abilities ? abilities->GetArray("ABILITIES") : nullptr;
    EachNode(weapons, "ABILITIES", [&](DMNode* node) {
        const char* id = node->GetValue("id");
        DMNode* ability = abilityArray && id ? abilityArray->GetNode(id) : nullptr;
        if (!ability) return;
        Pass(ability->GetValue("title"));
        Pass(ability->GetValue("description"));
    });
}

void PassEnhancementsAndTips() {
    Heading("Enhancements", true);
    DMDatabase* enhancements = DataManager::GetDatabase("enhancements/enhancements.xml");
    EachNode(enhancements, "ENHANCEMENTS", [](DMNode* node) {
        const char* category = node->GetValue("category");
        if (!category || !*category) return;
        Pass(node->GetValue("title"));
        Pass(node->GetValue("description"));
    });
    Heading("Tool Tips", true);
    static const char* const kTip[] = {"interaction_tip"};
    PassArray("interaction_tips.xml", "INTERACTION_TIPS", kTip, 1);
    Heading("Act names", true);
    static const char* const kName[] = {"name"};
    PassArray("kvorn/acts.xml", "ACTS", kName, 1);
}

void PassMissions(bool hiddenToo) {
    Heading("Mission names", true);
    DMDatabase* missions = DataManager::GetDatabase("kvorn/missions.xml");
    for (int a = 0; missions && a < missions->GetNumberOfArrays(); ++a) {
        DMArray* array = missions->GetArrayByIndex(a);
        for (int i = 0; array && i < array->GetNumberOfNodes(); ++i) {
            DMNode* node = array->GetNodeByIndex(i);
            if (!node || (!hiddenToo && HasWholeWord(node->GetValue("tags"), "HIDDEN"))) continue;
            static const char* const kKeys[] = {"name", "desc", "location", "main_objective_name"};
            for (const char* key : kKeys) Pass(node->GetValue(key));
            for (int v = 0; v < node->GetNumberOfValues(); ++v) {
                const DMValue& pair = node->pairs[v];
                if (pair.key && strstr(pair.key, "medal_name_override_")) Pass(pair.value);
            }
        }
    }
}

void PassProgressionTexts() {
    Heading("Medal texts", true);
    static const char* const kMedal[] = {"name", "desc"};
    PassArray("kvorn/medals.xml", "MEDALS", kMedal, 2);
    Heading("Difficulty levels", true);
    DMDatabase* difficulty = DataManager::GetDatabase("kvorn/difficulty.xml");
    int index = 0;
    EachNode(difficulty, "DIFFICULTIES", [&](DMNode* node) {
        Pass(node->GetValue("name"));
        Pass(MissionHooks::GetDifficultyMedalsTitle(index++).Get());
    });
    Heading("Research texts", true);
    static const char* const kResearch[] = {"name", "desc", "popup"};
    PassArray("kvorn/research.xml", "RESEARCH", kResearch, 3);
    Heading("Tutorial texts", true);
    static const char* const kTutorial[] = {"text", "popup"};
    PassArray("kvorn/tutorials.xml", "TUTORIALS", kTutorial, 2);
    // The training steps' bubbles: one array per mission that has them.
    if (VQ_FileSystem_FileExists("kvorn/mission-steps.xml")) {
        DMDatabase* steps = DataManager::GetDatabase("kvorn/mission-steps.xml");
        for (int a = 0; steps && a < steps->GetNumberOfArrays(); ++a) {
            DMArray* array = steps->GetArrayByIndex(a);
            for (int i = 0; array && i < array->GetNumberOfNodes(); ++i)
                if (DMNode* node = array->GetNodeByIndex(i)) Pass(node->GetValue("text"));
        }
    }
    Heading("Tips", false);
    static const char* const kText[] = {"text"};
    PassArray("kvorn/tips.xml", "TIPS", kText, 1);
    Heading("Slogans", true);
    PassArray("kvorn/tips.xml", "SLOGANS", kText, 1);
    PassArray("kvorn/tips.xml", "SLOGANS_SPECIAL", kText, 1);
}

// The lines of every story sequence a story device plays: text_1, text_2... of each node.
void PassStoryTexts() {
    Heading("Story sequences", true);
    DMDatabase* stories = DataManager::GetDatabase("screen_contents.xml");
    for (int a = 0; stories && a < stories->GetNumberOfArrays(); ++a) {
        DMArray* sequence = stories->GetArrayByIndex(a);
        for (int i = 0; sequence && i < sequence->GetNumberOfNodes(); ++i) {
            DMNode* node = sequence->GetNodeByIndex(i);
            char key[16];
            for (int n = 1; node; ++n) {
                snprintf(key, sizeof key, "text_%d", n);
                const char* text = node->GetValue(key);
                if (!text) break;
                Pass(text);
            }
        }
    }
}

}  // namespace

void CindervaleGame::CollectLocalizableTexts() {
    if (IsCollecting()) PassLocalizableTexts(false);
}

void CindervaleGame::PassLocalizableTexts(bool hiddenMissionsToo) {
    PassWeaponsAndAbilities();
    PassEnhancementsAndTips();
    PassMissions(hiddenMissionsToo);
    PassProgressionTexts();
    PassStoryTexts();
}
