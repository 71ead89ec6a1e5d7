#pragma once

// The blueprint index of the mod: for each race (race blueprints, group type 4, in id order)
// the entity and squad blueprints that lie in one of its folders, and the world-object
// blueprints. A race's folders, searched in this order, are "campaign\npc\", then
// "campaign\playable\", "xp2\campaign\" and "pvp\", each followed by the race bag's path name;
// an entity blueprint belongs to the first race one of whose folders, below "ebps\", starts
// its name (squads likewise below "sbps\"); one matching no race is in no list. Blueprint
// names are the database's: lower case with '\' between parts, whatever the disk's case.
//
// Made by the mod's named manager "ModEBP" once the blueprints are loaded; gone at its unload.
// Main thread; read-only once built (the world-object list is built on first use).

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class PropertyBagGroup;
class PropertyBagGroupManager;

class ModEBP
{
public:
    static constexpr const char* kEbpRoot = "ebps\\";
    static constexpr const char* kSbpRoot = "sbps\\";
    static constexpr const char* kWorldObjectRoot = "ebps\\world_objects";

    using BlueprintList = std::vector<const PropertyBagGroup*>;

    // The named manager's load: builds the index (replacing one there is) from the database.
    // False, traced, when there is no race, entity or squad blueprint.
    static bool Initialise(const PropertyBagGroupManager& blueprints);
    static void Shutdown();
    // Null outside Initialise .. Shutdown.
    static ModEBP* Instance();

    // Per race index; an index outside the races gives an empty list.
    size_t GetRaceCount() const { return m_races.size(); }
    const std::vector<std::string>& GetRaceFolders(size_t race) const;
    const BlueprintList& GetRaceEntityBlueprints(size_t race) const;
    const BlueprintList& GetRaceSquadBlueprints(size_t race) const;

    // Every entity blueprint whose name starts with "ebps\world_objects", in id order; the
    // list is made on the first call.
    void BuildWorldObjectList();
    bool IsWorldObjectListBuilt() const { return m_worldObjectsBuilt; }
    const BlueprintList& GetWorldObjects();

private:
    struct Race
    {
        std::vector<std::string> folders;
        BlueprintList entities;
        BlueprintList squads;
    };

    explicit ModEBP(const PropertyBagGroupManager& blueprints);
    // Puts each blueprint of the type into the list of the first race with a matching folder.
    void Sort(int32_t type, const char* root, BlueprintList Race::*list);
    const Race* FindRace(size_t race) const;

    const PropertyBagGroupManager& m_blueprints;
    std::vector<Race> m_races;
    BlueprintList m_worldObjects;
    bool m_worldObjectsBuilt = false;
};
