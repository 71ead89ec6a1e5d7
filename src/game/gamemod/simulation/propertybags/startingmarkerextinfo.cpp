/*
 * Reads a map marker's spawn records and its primary flag, and reports the blueprints those
 * records spawn. Load walks two tables through ReadTable, which handles entering and leaving,
 * while a lambda for each table turns one child into one record. Races go through ReadRace, which
 * reports bad names itself. CollectDependencies then reads the stored lists, so it has something
 * to report only after Load.
 */
#include "game/gamemod/simulation/propertybags/startingmarkerextinfo.h"

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

#include <string>

const PropertyBagKey StartingMarkerExtInfo::kKey{"starting_marker_ext"};

namespace
{
// Pi divided by 180.
constexpr float kRadiansPerDegree = 0.017453292519943295f;
constexpr size_t kNameLength = 255;

// The race group the record names; a name that resolves to nothing gives a content error naming
// the record, since its units would never arrive.
const PropertyBagGroup* ReadRace(AttributesInterface& entry, const char* key, const char* table,
                                 size_t record)
{
    std::string name;
    prop::GetStringWithDefault(entry, key, "", kNameLength, name);
    // A missing or empty name returns null without a message; only a name that is given and fails
    // the lookup is reported.
    if (name.empty())
    {
        return nullptr;
    }
    // Looked up here rather than by the reference reader, whose message would repeat this one.
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* race = manager != nullptr ? manager->GetGroup(name) : nullptr;
    // A group of another type counts as unresolved, so a squad's path under a race key ends in the
    // same error as a misspelt one.
    if (race != nullptr && race->GetType() != BGT_Race)
    {
        race = nullptr;
    }
    if (race == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              entry.GetRelativeName().c_str(),
                              "starting_marker_ext.%s record %zu: %s '%s' names no race "
                              "blueprint; its units are never placed",
                              table, record + 1, key, name.c_str());
    }
    return race;
}

// Calls read once per child, in file order, with the attributes positioned inside that child. The
// callback must leave any table it enters itself, or the LeaveTable calls here would close the
// wrong level.
template <typename Read>
void ReadTable(AttributesInterface& attributes, const char* table, Read read)
{
    attributes.EnterTable(table);  // an absent table is empty and still left
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        read(attributes, i);
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}
}  // namespace

void StartingMarkerExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    entities.clear();
    squads.clear();
    ReadTable(attributes, "entities_to_spawn",
              [this](AttributesInterface& entry, size_t index)
              {
                  StartingEntitySpawn record;
                  record.entity = prop::GetPropertyBagGroup(entry, "entity_to_spawn", BGT_Entity);
                  record.race =
                      ReadRace(entry, "race_to_spawn_entity_for", "entities_to_spawn", index);
                  float degrees = 0.0f;
                  prop::GetFloatWithDefault(entry, "heading", -180.0f, 180.0f, 0.0f, degrees);
                  // The limits above apply to degrees, so the conversion comes after them: 90
                  // becomes about 1.5708, and 180 becomes about pi.
                  record.heading = degrees * kRadiansPerDegree;
                  prop::GetBoolWithDefault(entry, "player_owned", true, record.playerOwned);
                  // The record is kept even when its race or entity is null, so list positions
                  // match the file and readers of the list must expect null.
                  entities.push_back(record);
              });
    ReadTable(attributes, "squads_to_spawn",
              [this](AttributesInterface& entry, size_t index)
              {
                  StartingSquadSpawn record;
                  record.squad = prop::GetPropertyBagGroup(entry, "squad_to_spawn", BGT_Squad);
                  record.race =
                      ReadRace(entry, "race_to_spawn_squad_for", "squads_to_spawn", index);
                  squads.push_back(record);
              });
    // This key sits beside the two tables, so it is read once both have been left.
    prop::GetBoolWithDefault(attributes, "is_primary_start_point", true, isPrimaryStartPoint);
}

void StartingMarkerExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    for (const StartingEntitySpawn& record : entities)
    {
        collector.AddGroup(record.entity);
    }
    for (const StartingSquadSpawn& record : squads)
    {
        collector.AddGroup(record.squad);
    }
}
