/*
 * Loads everything that describes a playable or non-playable race: names, art and sound paths,
 * starting content, reinforcement squad, heroes and precache list. RaceBag::Load works through the
 * attributes in order, and small readers handle the nested tables, each leaving every table it
 * enters so that the next read starts at the right level. Loading also has an effect outside the
 * bag, since the race's id is registered with FactionRaceIds. After loading, PostLoadValidate
 * checks the start actions and abilities, and CollectDependencies hands the start actions to the
 * collector.
 */
#include "game/gamemod/simulation/propertybags/racebag.h"

#include <algorithm>
#include <cstdio>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "game/gamemod/simulation/propertybags/squadabilityextinfo.h"
#include "game/gamemod/simulation/propertybags/squadupgradeextinfo.h"

const PropertyBagKey RaceBag::kKey{"race_bag"};

namespace
{
constexpr size_t kMaxTextLength = 255;
constexpr size_t kMaxSquadNameLength = 259;

// The text after the last '\' (or '/') of the blueprint's relative name.
std::string FileNameOf(const std::string& relativeName)
{
    // Either separator counts, whichever comes last: "races\alpha" gives "alpha". A name without
    // one is used whole, and one that ends in a separator gives an empty name.
    const size_t slash = relativeName.find_last_of("\\/");
    std::string name = slash == std::string::npos ? relativeName : relativeName.substr(slash + 1);
    // Taking the smaller size means that resize can only cut the name, never pad it with null
    // characters.
    name.resize(std::min(name.size(), RaceBag::kMaxRaceNameLength));
    return name;
}

// All path attributes share the 255 character limit and are empty when absent.
void ReadPath(AttributesInterface& attributes, const char* key, std::string& out)
{
    prop::GetStringWithDefault(attributes, key, "", kMaxTextLength, out);
}

// "race_id": absent gives 255 (no race); a value outside 0..255 is refused with an error and
// gives 255 too, never a truncated byte.
uint8_t ReadRaceId(AttributesInterface& attributes)
{
    // Kept as a 32-bit value until the range is checked; cast straight to a byte, 256 would turn
    // into 0 and pass for another race's id.
    int32_t id = RaceBag::kNoRace;
    prop::GetIntWithDefault(attributes, "race_id", RaceBag::kNoRace, id);
    if (id < 0 || id > 255)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "race_bag.race_id %d is outside 0..255; the race has no id", id);
        return RaceBag::kNoRace;
    }
    return static_cast<uint8_t>(id);
}

// "faction" names the faction the race plays as; absent, the race's own name does. A name that
// is no faction's is refused with an error and sets no faction's id.
void ReadFaction(AttributesInterface& attributes, const std::string& raceName, uint8_t raceId)
{
    std::string faction;
    prop::GetStringWithDefault(attributes, "faction", "", RaceBag::kMaxRaceNameLength, faction);
    if (faction.empty())
    {
        // The result is not checked here: a race without a "faction" attribute whose file name
        // matches no faction loads without an error. Only a faction that was written out is
        // reported.
        FactionRaceIds::Set(raceName, raceId);
        return;
    }
    if (!FactionRaceIds::Set(faction, raceId))
    {
        dbContent::LogMessage(
            dbContent::MT_Error, dbContent::CT_Blueprint, attributes.GetRelativeName().c_str(),
            "race_bag.faction '%s' is no faction; the race stands for none", faction.c_str());
    }
}

// Appends one entry per child table, in file order. It does not clear the list, so it expects a
// hero that has just been created.
void ReadHeroAbilities(AttributesInterface& attributes, RaceBag::HeroInfo& hero)
{
    attributes.EnterTable("abilities");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        RaceBag::HeroAbilityInfo ability;
        ability.name = prop::GetLocString(attributes, "name");
        // Both texts, like the image below, are read relative to the child entered above, so they
        // must come before its LeaveTable.
        ability.description = prop::GetLocString(attributes, "description");
        prop::GetStringWithDefault(attributes, "image_filename", "", RaceBag::kMaxImageNameLength,
                                   ability.imageFilename);
        hero.abilities.push_back(std::move(ability));
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

void ReadHeroList(AttributesInterface& attributes, std::vector<RaceBag::HeroInfo>& heroes)
{
    heroes.clear();
    attributes.EnterTable("hero_list");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        RaceBag::HeroInfo hero;
        hero.name = prop::GetLocString(attributes, "name");
        hero.description = prop::GetLocString(attributes, "description");
        hero.className = prop::GetLocString(attributes, "class_name");
        // The hero is added to the list whether or not a squad is found, so users of the list must
        // be ready for a null unitSbp.
        hero.unitSbp = prop::GetPropertyBagGroup(attributes, "unit_sbp", BGT_Squad);
        // Pairs each attribute with the field it fills. The pointers lead into the local hero, so
        // this has to finish before the hero is moved into the list.
        for (const auto& [key, out] :
             {std::pair{"portrait_image", &hero.portraitImage},
              std::pair{"side_panel_image", &hero.sidePanelImage},
              std::pair{"portrait_image_small", &hero.portraitImageSmall},
              std::pair{"loading_screen_icon_texture", &hero.loadingScreenIconTexture}})
        {
            prop::GetStringWithDefault(attributes, key, "", RaceBag::kMaxImageNameLength, *out);
        }
        ReadHeroAbilities(attributes, hero);
        heroes.push_back(std::move(hero));
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

// The position in the array carries the style number, so a style without a table keeps its place
// as an empty list and the later ones do not move up.
void ReadAmbientStyles(AttributesInterface& attributes,
                       std::array<RaceBag::GroupList, RaceBag::kAmbientStyles>& styles)
{
    // Styles without a table are skipped below, so without this a second load would keep their old
    // squads.
    for (RaceBag::GroupList& style : styles)
    {
        style.clear();
    }
    attributes.EnterTable("ambient_building_upgrade_squads");
    for (size_t n = 1; n <= RaceBag::kAmbientStyles; ++n)
    {
        char key[16];
        // Style numbers start at 1 and have at least two digits: n = 1 reads "style_01" into
        // styles[0].
        std::snprintf(key, sizeof(key), "style_%02zu", n);
        if (attributes.HasTable(key))
        {
            prop::LoadPropertyBagGroupList(attributes, key, BGT_Squad, styles[n - 1]);
        }
    }
    attributes.LeaveTable();
}

void ReadPrecacheList(AttributesInterface& attributes, RaceBag::GroupList& list)
{
    attributes.EnterTable("precache_list");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        // Children whose blueprint can't be found are left out, so the list gains no null entries
        // and may be shorter than the table.
        if (const PropertyBagGroup* group =
                prop::GetPropertyBagGroup(attributes, "ebp_to_precache", BGT_Entity))
        {
            list.push_back(group);
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}
}  // namespace

// The order matters in places: the race name and id must be known before the faction is
// registered, and the reads between an EnterTable and its LeaveTable belong to that table.
void RaceBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // The race is named after its blueprint file; the text shown to players is read separately
    // into raceNameText.
    raceName = FileNameOf(attributes.GetRelativeName());
    ReadPath(attributes, "portrait_texture", portraitTexture);
    raceNameText = prop::GetLocString(attributes, "race_name");
    raceId = ReadRaceId(attributes);
    ReadFaction(attributes, raceName, raceId);
    prop::GetBoolWithDefault(attributes, "race_is_playable", false, raceIsPlayable);
    noGrakkaDesc = prop::GetLocString(attributes, "no_grakka_desc");

    attributes.EnterTable("race_path");
    descId = prop::GetLocString(attributes, "desc_id");
    ReadPath(attributes, "path_name", pathName);
    ReadPath(attributes, "image_filename", imageFilename);
    ReadPath(attributes, "badge_filepath", badgeFilepath);
    ReadPath(attributes, "image_ambient_building_use", imageAmbientBuildingUse);
    ReadPath(attributes, "loading_screen_icon_texture", loadingScreenIconTexture);
    ReadPath(attributes, "speech_path", speechPath);
    ReadSpeechCodeList("speech_code", attributes, speechCode, 1);
    ReadSpeechCodeList("speech_def_specific", attributes, speechDefSpecific, 3);
    ReadSpeechCodeList("speech_def_generic", attributes, speechDefGeneric, 3);
    // This table lies inside "race_path", so two LeaveTable calls follow: the first returns to
    // "race_path", the second to the bag itself.
    attributes.EnterTable("music_path");
    ReadPath(attributes, "victory", victoryMusic);
    ReadPath(attributes, "defeat", defeatMusic);
    attributes.LeaveTable();
    attributes.LeaveTable();

    mpResourceInfo.Read(attributes, "mp_resource_info");
    campaignResourceInfo.Read(attributes, "campaign_resource_info");

    abilities.clear();
    prop::LoadPropertyBagGroupList(attributes, "abilities", BGT_Ability, abilities);
    structures.clear();
    prop::LoadPropertyBagGroupList(attributes, "structures", BGT_Entity, structures);
    LoadActionGroups(startActions, attributes, ActionInfoRegistry::Global(), "start_actions");

    // The upper limit is the largest 32-bit signed integer, so in effect only negative counts are
    // out of range; an absent attribute gives 10.
    prop::GetIntWithDefault(attributes, "number_of_casualties_until_spawn", 0, 2147483647, 10,
                            numberOfCasualtiesUntilSpawn);
    std::string squadName;
    // The attribute is read twice, as text and as a group. The text tells an absent squad, which
    // is fine, from a named one that could not be found, which is logged.
    prop::GetStringWithDefault(attributes, "squad_to_spawn", "", kMaxSquadNameLength, squadName);
    squadToSpawn = prop::GetPropertyBagGroup(attributes, "squad_to_spawn", BGT_Squad);
    if (!squadName.empty() && squadToSpawn == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "WARNING: Casualty squad blueprint name \"%s\" failed to load in "
                              "RaceBag",
                              squadName.c_str());
    }

    upgrades.clear();
    LoadUpgradeList("upgrades", attributes, upgrades);
    prop::GetIntWithDefault(attributes, "num_slots", 0, numSlots);

    ReadAmbientStyles(attributes, ambientBuildingUpgradeSquads);

    // Pairs each attribute with the member that receives its key, so a new action name needs one
    // more line here and a field in the bag.
    for (const auto& [key, out] :
         {std::pair{"ability_self_reinforcement_action_name", &abilitySelfReinforcementActionName},
          std::pair{"ability_ally_reinforcement_action_name", &abilityAllyReinforcementActionName},
          std::pair{"self_attack_here_action_name", &selfAttackHereActionName},
          std::pair{"self_defend_here_action_name", &selfDefendHereActionName},
          std::pair{"self_capture_here_action_name", &selfCaptureHereActionName},
          std::pair{"ally_attack_here_action_name", &allyAttackHereActionName},
          std::pair{"ally_defend_here_action_name", &allyDefendHereActionName},
          std::pair{"ally_capture_here_action_name", &allyCaptureHereActionName}})
    {
        prop::LoadDCAKey(attributes, key, *out);
    }

    ReadHeroList(attributes, heroes);
    // ReadPrecacheList only appends, so the list is emptied first; ReadHeroList above clears its
    // own.
    precacheList.clear();
    ReadPrecacheList(attributes, precacheList);
    prop::GetBoolWithDefault(attributes, "use_grakka", false, useGrakka);
}

// Runs the checks on the lists that Load filled, so it must be called after it.
void RaceBag::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, startActions);
    ValidateAbilityList(group, abilities);
}

void RaceBag::CollectDependencies(IPBGDependencyCollector& collector) const
{
    collector.AddActionList(&startActions);
}
