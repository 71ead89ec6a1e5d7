/*
 * Reads a turn plan's two bonuses and its ordered manoeuvres from the attribute tables, turning
 * each manoeuvre's name into an index through a fixed name table. Load enters and leaves tables in
 * matching pairs, because a read applies to the table entered last. Entries are kept in file order
 * up to the first one whose name is unknown.
 */
#include "game/gamemod/simulation/propertybags/turningbehaviorbag.h"

#include <string>

#include "engine/debug/content.h"
#include "engine/util/attrib/propreaders.h"

namespace
{
constexpr size_t kMaxNameLength = 64;
constexpr int32_t kReversePivot = 6;
// The position of a name is the stored turn type, so the order is part of the data:
// "reverse_pivot" has to stay at index 6 to agree with kReversePivot.
constexpr const char* kTurnTypes[] = {
    "pivot",   "three_point_turn", "curve_turn",   "curve_turn_smooth",
    "reverse", "constant_radius",  "reverse_pivot"};
}  // namespace

const PropertyBagKey TurningBehaviorBag::kKey{"turn_plan_bag"};

int32_t TurningBehaviorBag::ParseTurnType(std::string_view name)
{
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kTurnTypes)); ++i)
    {
        // The comparison is exact, so "Pivot" gives -1 where "pivot" gives 0.
        if (name == kTurnTypes[i])
        {
            return i;
        }
    }
    return -1;
}

void TurningBehaviorBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetFloatWithDefault(attributes, "pivot_bonus_seconds", -10.0f, 10.0f, -1.0f,
                              pivotBonusSeconds);
    prop::GetFloatWithDefault(attributes, "match_direction_bonus_seconds", -10.0f, 10.0f, 5.0f,
                              matchDirectionBonusSeconds);
    entries.clear();
    attributes.EnterTable("turn_plan");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        Entry entry;
        prop::GetFloatWithDefault(attributes, "max_distance_to_try", 0.01f, 10000.0f, 10000.0f,
                                  entry.maxDistanceToTry);
        prop::GetFloatWithDefault(attributes, "delay_bonus_seconds", -10.0f, 10.0f, 0.0f,
                                  entry.delayBonusSeconds);
        prop::GetFloatWithDefault(attributes, "radius_multiplier", 0.1f, 5.0f, 1.0f,
                                  entry.radiusMultiplier);
        std::string name;
        prop::GetStringWithDefault(attributes, "turn_type", "", kMaxNameLength, name);
        // The entry's table is left before the name is checked, so the break below has only
        // "turn_plan" still open for the final LeaveTable.
        attributes.LeaveTable();
        entry.turnType = ParseTurnType(name);
        if (entry.turnType < 0)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                                  attributes.GetRelativeName().c_str(),
                                  "Invalid turn type in TurningBehaviorBag \"%s\"!", name.c_str());
            // The rest of the list is dropped, not just this entry: with a bad name in the second
            // of four entries, only the first is kept.
            break;
        }
        if (entry.turnType == kReversePivot)
        {
            // A radius_multiplier from the file is discarded for this type; 1.5 becomes 0.
            entry.radiusMultiplier = 0.0f;
        }
        entries.push_back(entry);
    }
    attributes.LeaveTable();
}
