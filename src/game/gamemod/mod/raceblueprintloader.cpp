/*
 * Turns the race blueprint groups into RaceBlueprint records and registers them with the match
 * set-up, one pass in group index order. The set-up itself records which ids are taken: each race
 * is looked up there before it is added, so the first group with an id wins. Resource infos follow
 * their race under the same id, and the closing trace and the result count only races added by
 * this call.
 */
#include "game/gamemod/mod/raceblueprintloader.h"

#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/propertybags/racebag.h"

namespace
{

std::string HeroList(const RaceBlueprint& race)
{
    std::string text;
    for (const std::string& hero : race.heroes)
    {
        text += text.empty() ? "" : ", ";
        text += hero;
    }
    return text;
}
}  // namespace

size_t RaceBlueprintLoader::LoadRaces(ModSetup& setup, const PropertyBagGroupManager& blueprints)
{
    const size_t count = blueprints.GetGroupCount(RaceBag::kGroupType);
    size_t added = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // A missing group and a group without a race bag are both skipped without a message; the
        // null test must come first because Query takes a reference.
        const PropertyBagGroup* group =
            blueprints.GetGroup(RaceBag::kGroupType, static_cast<uint32_t>(i));
        const RaceBag* bag = group != nullptr ? Query<RaceBag>(*group) : nullptr;
        if (bag == nullptr)
        {
            continue;
        }
        const char* file = group->GetFilename().c_str();
        if (bag->raceId == ModSetup::kUnknownRace)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, file,
                                  "race_bag.race_id: the race has no id from 0 to 254 and is "
                                  "left out of the match set-up");
            continue;
        }
        // Races added earlier in this loop are found here too, as are any the set-up held before
        // the call.
        if (setup.GetRaceIndex(bag->raceId) >= 0)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, file,
                                  "race_bag.race_id: race id %u is taken by an earlier race; "
                                  "the race is left out of the match set-up",
                                  static_cast<unsigned>(bag->raceId));
            continue;
        }
        RaceBlueprint race;
        race.raceId = bag->raceId;
        race.name = bag->raceName;
        race.alternativeName = bag->pathName;
        for (const RaceBag::HeroInfo& hero : bag->heroes)
        {
            // Tested before the push, so a list of exactly 32 heroes gives no message; with 33,
            // the last one triggers the note and ends the loop.
            if (race.heroes.size() == kMaxHeroes)
            {
                dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint, file,
                                      "race_bag.hero_list: only the first %zu heroes are kept",
                                      kMaxHeroes);
                break;
            }
            race.heroes.push_back(ast::WideToUtf8String(hero.name.GetText()));
        }
        dbTracef("MOD -- Race '%s' id %u, heroes: %s", race.name.c_str(),
                 static_cast<unsigned>(race.raceId), HeroList(race).c_str());
        setup.AddRace(race);
        setup.SetRaceResourceInfo(race.raceId, {bag->mpResourceInfo, bag->campaignResourceInfo});
        ++added;
    }
    dbTracef("MOD -- %zu race blueprints loaded", added);
    return added;
}
