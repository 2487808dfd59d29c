#include "screens/GameScreenServices.h"
#include "screens/KvornIntro.h"
#include "screens/KvornMetagame.h"
#include "screens/KvornMissionDetails.h"
#include "screens/KvornMissionOver.h"
#include "screens/KvornPurchaseConfirmation.h"
#include "screens/KvornSelectEnhancementsGrid.h"
#include "screens/ScreenControls.h"
#include "screens/ScreenDisplayOptions.h"
#include "screens/ScreenGamePopMenu.h"
#include "screens/ScreenLoading.h"
#include "screens/ScreenOptionScreens.h"
#include "screens/ScreenLoadingStage.h"
#include "screens/ScreenBackground.h"
#include "screens/ScreenMainMenu.h"
#include "screens/ScreenGembine.h"
#include "screens/ScreenOstrelNews.h"
#include "screens/ScreenCreateMod.h"
#include "screens/ScreenDeveloper.h"
#include "screens/KvornCollectibleInfo.h"
#include "screens/KvornEnhancementList.h"
#include "screens/KvornRating.h"
#include "screens/KvornSecretLevels.h"
#include "screens/KvornSinEraser.h"
#include "screens/KvornLoadouts.h"
#include "screens/KvornSelectFiremode.h"
#include "screens/KvornUpgradePanels.h"
#include "screens/ScreenAchievements.h"
#include "screens/ScreenAnnouncement.h"
#include "screens/ScreenCredits.h"
#include "screens/ScreenKvornCollectibles.h"
#include "screens/ScreenKvornbox.h"
#include "screens/KvornSelectSpecial.h"
#include "screens/KvornNewFeature.h"
#include "screens/ModScreens.h"

extern "C" void RegisterGameScreens(void) {
    // Screens live for the whole run; made once, on the heap like every screen the program makes.
    static bool registered = false;
    if (registered) return;
    registered = true;
    new ScreenLoading();
    new ScreenMainMenu();
    new ScreenLoadingStage();
    new KvornMetagame();
    new KvornMissionDetails();
    new KvornMissionOver();
    new ScreenGamePopMenu();
    new ScreenControls();
    new ScreenDisplayOptions();
    new ScreenKeepDisplaySettings();
    new ScreenGameplayOptions();
    new ScreenEngineSettings();
    new ScreenMiniGameOptions();
    // The story cut-scenes and the menus' backdrop.
    new KvornIntro();
    new KvornStoryAfterFirstLevel();
    new KvornSidearm();
    new KvornInterval1();
    new KvornInterval2();
    new KvornInterval3();
    new KvornOutro();
    new KvornOutroGood();
    new ScreenBackground();
    new ScreenGembine();
    // The shop: the purchase confirmation and the enhancement grids.
    new KvornPurchaseConfirmation();
    new KvornSelectEnhancementsGrid();
    new KvornSelectEnhancementsGridCyberware();
    new KvornSelectEnhancementsGridWeaponMods();
    new KvornSelectEnhancementsGridAbilityMods();
    // News, the create-mod screen and the developer's screen.
    new ScreenOstrelNews();
    new ScreenCreateMod();
    new ScreenDeveloper();
    // The collectibles' screens, the secret levels, rating and the developer enhancement list.
    new KvornCollectibleInfo();
    new KvornSinEraser();
    new KvornSecretLevels();
    new KvornRating();
    new KvornEnhancementList();
    // The shop's weapons side: fire-mode selection, the two upgrade panels, the loadouts.
    new KvornSelectFiremode();
    new KvornUpgradeFiremode();
    new KvornUpgradeSpecial();
    new KvornLoadouts();
    // The collectibles, the music player, achievements, the announcement and the credits.
    new ScreenKvornCollectibles();
    new ScreenKvornbox();
    new ScreenAchievements();
    new ScreenAnnouncement();
    new ScreenCredits();
    // The special selection and the pop-up of a newly unlocked item.
    new KvornSelectSpecial();
    new KvornNewFeature();
    // The mod screens: the list, the creator's tools, the reload, publishing.
    new ScreenMods();
    new ScreenModdingTools();
    new ScreenApplyingMods();
    new ScreenPublishMod();
    new ScreenPublishingMod();
}
