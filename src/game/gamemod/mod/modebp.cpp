/*
 * Builds and serves a single index that sorts entity and squad blueprints by race, matching the
 * start of their file names. Initialise checks the database and creates the index; its constructor
 * first works out the folders of all races and then sorts the blueprints against them. World
 * objects are gathered separately, by a scan on first request. The index keeps a reference to the
 * database and pointers to its groups, so the database must outlive it.
 */
#include "game/gamemod/mod/modebp.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/trace.h"
#include "game/gamemod/simulation/propertybags/racebag.h"

namespace
{
constexpr const char* kRaceFolderPrefixes[] = {"campaign\\npc\\", "campaign\\playable\\",
                                               "xp2\\campaign\\", "pvp\\"};

std::unique_ptr<ModEBP> g_index;

std::string ToLower(std::string_view text)
{
    // Works on a copy. The lambda takes unsigned char because std::tolower is undefined for
    // negative values other than EOF, which a plain char can hold.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool StartsWith(const std::string& name, const std::string& prefix)
{
    // A name shorter than the prefix compares unequal, so no length check is needed.
    return name.compare(0, prefix.size(), prefix) == 0;
}

const ModEBP::BlueprintList& EmptyList()
{
    // One shared list that lives on after the call, so the getters can return a reference to it.
    static const ModEBP::BlueprintList s_empty;
    return s_empty;
}
}  // namespace

bool ModEBP::Initialise(const PropertyBagGroupManager& blueprints)
{
    // The old index goes before the checks, so after a failed call Instance returns null and not
    // an outdated index.
    g_index.reset();
    if (blueprints.GetGroupCount(BGT_Race) == 0)
    {
        dbTracef("Unable to load attributes - you need at least 1 race configured to play!");
        return false;
    }
    if (blueprints.GetGroupCount(BGT_Entity) == 0)
    {
        dbTracef("Unable to load attributes - no ebps found!");
        return false;
    }
    if (blueprints.GetGroupCount(BGT_Squad) == 0)
    {
        dbTracef("Unable to load attributes - no sbps found!");
        return false;
    }
    // The constructor is private, which rules out std::make_unique here.
    g_index.reset(new ModEBP(blueprints));
    return true;
}

void ModEBP::Shutdown()
{
    g_index.reset();
}

ModEBP* ModEBP::Instance()
{
    return g_index.get();
}

ModEBP::ModEBP(const PropertyBagGroupManager& blueprints) : m_blueprints(blueprints)
{
    const size_t raceCount = blueprints.GetGroupCount(BGT_Race);
    // One slot for each race blueprint, so a race's index here equals its id in the database.
    m_races.resize(raceCount);
    for (size_t i = 0; i < raceCount; ++i)
    {
        const PropertyBagGroup* group = blueprints.GetGroup(BGT_Race, static_cast<uint32_t>(i));
        const RaceBag* bag = group != nullptr ? Query<RaceBag>(*group) : nullptr;
        // StartsWith is case-sensitive and blueprint names are lower case, so the path name is
        // lowered to match. A path name "Alpha" gives "campaign\npc\alpha" as the first folder.
        const std::string pathName = bag != nullptr ? ToLower(bag->pathName) : std::string();
        for (const char* prefix : kRaceFolderPrefixes)
        {
            m_races[i].folders.push_back(prefix + pathName);
        }
    }
    // Must follow the loop above, since Sort compares names with the finished folder lists.
    Sort(BGT_Entity, kEbpRoot, &Race::entities);
    Sort(BGT_Squad, kSbpRoot, &Race::squads);
}

// The member pointer selects which list of the race to fill, so one routine serves both entities
// and squads.
void ModEBP::Sort(int32_t type, const char* root, BlueprintList Race::*list)
{
    const size_t count = m_blueprints.GetGroupCount(type);
    for (size_t id = 0; id < count; ++id)
    {
        const PropertyBagGroup* group = m_blueprints.GetGroup(type, static_cast<uint32_t>(id));
        if (group == nullptr)
        {
            continue;
        }
        const std::string& name = group->GetFilename();
        // Race order decides before folder order: a match in the last folder of race 0 beats a
        // match in the first folder of race 1.
        auto owner = std::find_if(m_races.begin(), m_races.end(),
                                  [&](const Race& race)
                                  {
                                      return std::any_of(race.folders.begin(), race.folders.end(),
                                                         [&](const std::string& folder) {
                                                             // With root "ebps\" and folder "pvp\alpha", the name
                                                             // must start with "ebps\pvp\alpha".
                                                             return StartsWith(name, root + folder);
                                                         });
                                  });
        if (owner != m_races.end())
        {
            ((*owner).*list).push_back(group);
        }
    }
}

const ModEBP::Race* ModEBP::FindRace(size_t race) const
{
    // Gives the getters one bounds check; with 3 races, index 2 is the last valid one and 3 gives
    // null.
    return race < m_races.size() ? &m_races[race] : nullptr;
}

const std::vector<std::string>& ModEBP::GetRaceFolders(size_t race) const
{
    static const std::vector<std::string> s_none;
    const Race* found = FindRace(race);
    return found != nullptr ? found->folders : s_none;
}

const ModEBP::BlueprintList& ModEBP::GetRaceEntityBlueprints(size_t race) const
{
    const Race* found = FindRace(race);
    return found != nullptr ? found->entities : EmptyList();
}

const ModEBP::BlueprintList& ModEBP::GetRaceSquadBlueprints(size_t race) const
{
    const Race* found = FindRace(race);
    return found != nullptr ? found->squads : EmptyList();
}

void ModEBP::BuildWorldObjectList()
{
    if (m_worldObjectsBuilt)
    {
        return;
    }
    // A separate flag, not a test for an empty list, keeps a database without world objects from
    // being scanned on each call.
    m_worldObjectsBuilt = true;
    const std::string root = kWorldObjectRoot;
    const size_t count = m_blueprints.GetGroupCount(BGT_Entity);
    for (size_t id = 0; id < count; ++id)
    {
        const PropertyBagGroup* group =
            m_blueprints.GetGroup(BGT_Entity, static_cast<uint32_t>(id));
        if (group != nullptr && StartsWith(group->GetFilename(), root))
        {
            m_worldObjects.push_back(group);
        }
    }
}

const ModEBP::BlueprintList& ModEBP::GetWorldObjects()
{
    BuildWorldObjectList();
    return m_worldObjects;
}
