/*
 * Loads how an entity may die spectacularly, and answers which extreme kill to use and which
 * out-of-control behaviour applies. The index of a kill name in the extreme kill family ties the
 * data together: it is the position in tableOfDeath and the id stored in each kill choice. Load
 * reads the death records and the two optional custom sections, each guarded by a flag.
 * ChooseExtremeKill and GetOutOfControlInfo test those flags and otherwise use the caller's
 * defaults or the tuning.
 */
#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"

#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/simmanager.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey ExtremeDeathExtInfo::kKey{"extreme_death_ext"};

namespace
{
constexpr size_t kMaxReferenceLength = 511;
constexpr size_t kMaxKillNameLength = 254;

const FamilyTable& ExtremeKills()
{
    // Static because the function returns a reference, which must outlive the call. With this
    // empty table, Load creates no death records.
    static const FamilyTable kNoFamily;
    const FamilyManager* families = FamilyManager::Instance();
    return families != nullptr ? families->GetFamily(FamilyManager::kExtremeKillIds) : kNoFamily;
}

// True only when the table's value can be read and names the given type, ignoring case. Load uses
// it to tell a real custom section from an absent or differently typed one.
bool TableRefersTo(const AttributesInterface& attributes, const char* table, const char* path)
{
    std::string reference;
    return attributes.GetTableValue(table, reference, kMaxReferenceLength) &&
           base::EqualsNoCase(reference, path);
}
}  // namespace

// The caller must already have entered the table that holds these keys, and leaves it afterwards.
void ReadOutOfControlInfo(OutOfControlInfo& out, AttributesInterface& attributes)
{
    attributes.EnterTable("end_of_path_actions");
    LoadActionList(out.endOfPathActions, attributes, ActionInfoRegistry::Global(), true);
    attributes.LeaveTable();
    LoadKickerMessage(attributes, out.kicker, "kicker");
    prop::GetFloatWithDefault(attributes, "min_distance", 0.0f, 1000.0f, 10.0f, out.minDistance);
    prop::GetFloatWithDefault(attributes, "max_distance", 0.0f, 1000.0f, 25.0f, out.maxDistance);
    // Setting min_distance = 30 alone is enough to get here, as the maximum defaults to 25; it
    // then becomes 30. Readers can rely on the minimum never exceeding the maximum.
    if (out.maxDistance < out.minDistance)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "In Tuning->out_of_control, min_distance is larger than "
                              "max_distance.");
        out.maxDistance = out.minDistance;
    }
    float degrees = 90.0f;
    prop::GetFloatWithDefault(attributes, "max_turn_angle", 0.0f, 359.0f, 90.0f, degrees);
    // Content gives degrees, the field holds radians: 90 becomes about 1.5708.
    out.maxTurnAngle = DegreesToRadians()(degrees);
    prop::GetFloatWithDefault(attributes, "lowest_speed_from_turn_allowed", 0.1f, 1.0f, 0.5f,
                              out.lowestSpeedFromTurnAllowed);
}

void ExtremeDeathExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    const FamilyTable& kills = ExtremeKills();
    // The flags are reset first because the custom fields count only while their flag is set; a
    // section missing from this load must not leave an old one active.
    hasCustomOOCInfo = false;
    hasCustomExtremeKills = false;
    // One record per family name, all disabled at first, so a kill's family index is also its
    // index here.
    tableOfDeath.assign(kills.typeNames.size(), DeathRecord{});
    attributes.EnterTable("table_of_death");
    // Walks the family's names rather than the table's children, so the order in the content does
    // not matter and a name outside the family is never read. If "ek_fall" is third in the family,
    // its record is tableOfDeath[2].
    for (size_t i = 0; i < kills.typeNames.size(); ++i)
    {
        if (attributes.HasTable(kills.typeNames[i]))
        {
            attributes.EnterTable(kills.typeNames[i]);
            prop::GetBoolWithDefault(attributes, "enabled", false, tableOfDeath[i].enabled);
            attributes.EnterTable("actions_to_run");
            LoadActionList(tableOfDeath[i].actionsToRun, attributes, ActionInfoRegistry::Global(),
                           true);
            attributes.LeaveTable();
            attributes.LeaveTable();
        }
    }
    attributes.LeaveTable();

    attributes.EnterTable("out_of_control");
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "min_ooc_time", 0.0f, 10000.0f, 0.0f, seconds);
    minOOCTime = SecondsToTicks()(seconds);
    if (TableRefersTo(attributes, "custom_ooc_info", "types\\out_of_control_info"))
    {
        hasCustomOOCInfo = true;
        attributes.EnterTable("custom_ooc_info");
        ReadOutOfControlInfo(customOOCInfo, attributes);
        attributes.LeaveTable();
    }
    attributes.LeaveTable();

    if (TableRefersTo(attributes, "custom_extreme_kills", "types\\extreme_kills_info"))
    {
        hasCustomExtremeKills = true;
        attributes.EnterTable("custom_extreme_kills");
        attributes.EnterTable("extreme_kills");
        // The order of the entries is kept, since ChooseExtremeKill takes the first one that
        // succeeds.
        const std::vector<KillChoice> choices = ReadKillChoices(attributes);
        customExtremeKills.assign(choices.begin(), choices.end());
        attributes.LeaveTable();
        attributes.LeaveTable();
    }
}

void ExtremeDeathExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    // Disabled records are checked too, although only enabled ones contribute dependencies below.
    for (DeathRecord& record : tableOfDeath)
    {
        ValidateActionList(registry, group, record.actionsToRun);
    }
    if (hasCustomOOCInfo)
    {
        ValidateActionList(registry, group, customOOCInfo.endOfPathActions);
    }
}

void ExtremeDeathExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    for (const DeathRecord& record : tableOfDeath)
    {
        // ChooseExtremeKill never returns a disabled kill, so the actions of such a record are not
        // reported.
        if (record.enabled)
        {
            collector.AddActionList(&record.actionsToRun);
        }
    }
}

// A null entity, a missing group, a missing bag and a bag without a custom section all fall
// through to the tuning. The result points into the bag or the tuning, so the caller must not free
// it.
const OutOfControlInfo* GetOutOfControlInfo(const Entity* entity)
{
    const PropertyBagGroup* group =
        entity != nullptr ? PropertyBagGroupManager::GetPropertyBagGroup(entity) : nullptr;
    const ExtremeDeathExtInfo* bag = group != nullptr ? QueryExtremeDeathExtInfo(*group) : nullptr;
    if (bag != nullptr && bag->hasCustomOOCInfo)
    {
        return &bag->customOOCInfo;
    }
    const ModTuning::OutOfControlTuningInfo* tuning = GetOutOfControlTuningBag();
    return tuning != nullptr ? &tuning->info : nullptr;
}

std::vector<ExtremeDeathExtInfo::KillChoice> ExtremeDeathExtInfo::ReadKillChoices(
    AttributesInterface& attributes)
{
    const FamilyTable& kills = ExtremeKills();
    std::vector<KillChoice> choices;
    choices.reserve(attributes.GetChildCount());
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        attributes.EnterChild(i);
        KillChoice choice;
        prop::GetFloatWithDefault(attributes, "chance_to_use", 0.0f, 1.0f, 1.0f,
                                  choice.chanceToUse);
        std::string name;
        prop::GetStringWithDefault(attributes, "extremekill_id", "", kMaxKillNameLength, name);
        // An unknown name is kept with id -1 rather than dropped; ChooseExtremeKill passes over
        // it.
        choice.extremeKillID = FindFamilyTypeIndex(kills, name);
        choices.push_back(choice);
        attributes.LeaveTable();
    }
    return choices;
}

// The choices are tried in turn, each with its own draw, so the chances are not shares of a total.
// With two enabled choices of 0.5 and draws spread evenly from 0 to 1, the first is taken about
// half the time, the second a quarter, and -1 results for the rest.
int32_t ExtremeDeathExtInfo::ChooseExtremeKill(std::span<const KillChoice> defaults,
                                               SimManager& random) const
{
    // The custom list replaces the defaults entirely: an empty custom list gives -1 and does not
    // fall back to them.
    const std::span<const KillChoice> choices =
        hasCustomExtremeKills
            ? std::span<const KillChoice>(customExtremeKills.data(), customExtremeKills.size())
            : defaults;
    for (const KillChoice& choice : choices)
    {
        // The sign is tested before the cast, which would turn -1 into a huge index.
        const bool hasRecord = choice.extremeKillID >= 0 &&
                               static_cast<size_t>(choice.extremeKillID) < tableOfDeath.size();
        // The draw comes last so that a disabled choice takes no number from the generator; moving
        // it forward would change the results of later draws.
        if (hasRecord && tableOfDeath[static_cast<size_t>(choice.extremeKillID)].enabled &&
            random.GetRand(FourLetterID("XKIL")) <= choice.chanceToUse)
        {
            return choice.extremeKillID;
        }
    }
    return -1;
}
