#pragma once

// A race blueprint's bag ("race_bag", group type 4, required): the faction's names, art,
// speech and music, its resource and population rules for multiplayer and campaign play, its
// abilities, structures, heroes and upgrades, and the squads that casualties and ambient
// buildings produce. The race's entity and squad blueprints lie under its path name.
//
//   race_bag = {
//       race_id = 0,                                   -- 0..254; absent: 255 (no race)
//       race_is_playable = true,
//       race_name = "Vendrake",
//       faction = "qeshari",                           -- absent: the file name
//       race_path = { path_name = "vendrakes", music_path = { victory = "", defeat = "" } },
//       mp_resource_info = { race_population_cap_table = { ... }, income_cap = { ... }, ... },
//       hero_list = { { name = "Warden", unit_sbp = "sbps\pvp\vendrakes\warden" } },
//       ambient_building_upgrade_squads = { style_01 = { "sbps\..." } },   -- styles 1..8
//       start_actions = { ability_actions = { ... }, critical_actions = { ... },
//                         upgrade_actions = { ... } },         -- run in this order, one list
//   }
//
// The race's name is the blueprint's file name. Loading a race sets the FactionRaceIds entry of
// the faction its "faction" names, or, without one, of the faction of its own name.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/localizer/locstring.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/raceresourcetable.h"
#include "game/gamemod/simulation/propertybags/speechcodelist.h"

class RaceBag final : public PropertyBagTemplate<RaceBag, BGT_Race, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxRaceNameLength = 63;
    static constexpr size_t kMaxPathNameLength = 255;
    static constexpr size_t kMaxImageNameLength = 511;
    static constexpr size_t kAmbientStyles = 8;
    static constexpr uint8_t kNoRace = 255;

    using GroupList = std::vector<const PropertyBagGroup*>;

    struct HeroAbilityInfo
    {
        LocString name;
        LocString description;
        std::string imageFilename;
    };
    struct HeroInfo
    {
        LocString name;
        LocString description;
        LocString className;
        const PropertyBagGroup* unitSbp = nullptr;
        std::string portraitImage;
        std::string sidePanelImage;
        std::string portraitImageSmall;
        std::string loadingScreenIconTexture;
        std::vector<HeroAbilityInfo> abilities;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Drops the start actions that fail their checks and the abilities without an ability bag.
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // Identity
    std::string raceName;  // the file name, at most 63 bytes
    uint8_t raceId = kNoRace;
    bool raceIsPlayable = false;
    LocString raceNameText;  // "race_name"
    LocString noGrakkaDesc;
    LocString descId;
    std::vector<HeroInfo> heroes;

    // Paths and speech
    std::string pathName;
    std::string imageFilename;
    std::string badgeFilepath;
    std::string portraitTexture;
    std::string imageAmbientBuildingUse;
    std::string loadingScreenIconTexture;
    std::string victoryMusic;
    std::string defeatMusic;
    std::string speechPath;
    SpeechCodeList speechDefGeneric;
    SpeechCodeList speechDefSpecific;
    SpeechCodeList speechCode;

    // Economy
    RaceResourceTable mpResourceInfo;
    RaceResourceTable campaignResourceInfo;
    int32_t numberOfCasualtiesUntilSpawn = 10;
    const PropertyBagGroup* squadToSpawn = nullptr;
    bool useGrakka = false;

    // What the race has and builds
    GroupList upgrades;
    int32_t numSlots = 0;
    std::array<GroupList, kAmbientStyles> ambientBuildingUpgradeSquads;  // styles 1..8
    dca::Key abilitySelfReinforcementActionName;
    dca::Key abilityAllyReinforcementActionName;
    dca::Key selfAttackHereActionName;
    dca::Key selfDefendHereActionName;
    dca::Key selfCaptureHereActionName;
    dca::Key allyAttackHereActionName;
    dca::Key allyDefendHereActionName;
    dca::Key allyCaptureHereActionName;
    ActionList startActions;  // ability, then critical, then upgrade actions
    GroupList precacheList;   // entity blueprints
    GroupList abilities;
    GroupList structures;
};
