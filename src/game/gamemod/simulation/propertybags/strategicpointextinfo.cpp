/*
 * Reads a capturable point's settings, converts them to the units the simulation uses, and answers
 * questions about which race may build what and which squads may capture. Load drops list entries
 * whose names do not resolve. PostLoadValidate then removes pairs whose groups lack the needed
 * bags, along with actions that fail their checks. The race queries dereference the stored pairs
 * without a null test, so they depend on that filtering.
 */
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"

#include <algorithm>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/racebag.h"

const PropertyBagKey StrategicPointExtInfo::kKey{"strategic_point_ext"};

namespace
{
constexpr size_t kMaxNameLength = 255;

// Seconds as ticks, at least one: the capture state machine divides by them.
int32_t ReadCaptureTicks(AttributesInterface& attributes, const char* key)
{
    // A missing key reads as one second, whatever the field's own initial value is.
    float seconds = 1.0f;
    prop::GetFloatWithDefault(attributes, key, 1.0f, seconds);
    const int32_t ticks = SecondsToTicks()(seconds);
    // A time that converts to zero or fewer ticks falls through to the note and becomes 1.
    if (ticks >= 1)
    {
        return ticks;
    }
    dbContent::LogMessage(
        dbContent::MT_Note, dbContent::CT_Blueprint, attributes.GetRelativeName().c_str(),
        "WARNING: strategic_point_ext.%s %g s is below one tick; one tick is used", key,
        static_cast<double>(seconds));
    return 1;
}

// Shared by the listening points and the add-ons, which differ only in the table name and the key
// of the entity. A pair is stored only when both names resolve, so no null pointer enters the
// lists from here.
void ReadPairs(AttributesInterface& attributes, const char* tableName, const char* entityKey,
               std::vector<StrategicPointExtInfo::RacePair>& out)
{
    out.clear();
    attributes.EnterTable(tableName);
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        StrategicPointExtInfo::RacePair pair;
        pair.race = prop::GetPropertyBagGroup(attributes, "race", BGT_Race);
        pair.entity = prop::GetPropertyBagGroup(attributes, entityKey, BGT_Entity);
        // The child is left before the check, so both branches go on from the level of the table.
        // The message counts from zero: the third entry is reported as index 2.
        attributes.LeaveTable();
        if (pair.race != nullptr && pair.entity != nullptr)
        {
            out.push_back(pair);
        }
        else
        {
            dbContent::LogMessage(
                dbContent::MT_Error, dbContent::CT_Blueprint, attributes.GetRelativeName().c_str(),
                "ebp or race at index %d in %s is invalid", static_cast<int>(i), tableName);
        }
    }
    attributes.LeaveTable();
}

void ReadAllowedToCapture(AttributesInterface& attributes,
                          std::vector<const PropertyBagGroup*>& out)
{
    out.clear();
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    attributes.EnterTable("allowed_to_capture");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        std::string name;
        prop::GetStringAtIndexWithDefault(attributes, i, "", kMaxNameLength, name);
        // An empty entry is skipped silently, while a name that no group has is skipped with a
        // note.
        if (name.empty())
        {
            continue;
        }
        const PropertyBagGroup* group = manager != nullptr ? manager->GetGroup(name) : nullptr;
        if (group == nullptr)
        {
            dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                                  attributes.GetRelativeName().c_str(),
                                  "Squad '%s' is invalid or missing", name.c_str());
            continue;
        }
        out.push_back(group);
    }
    attributes.LeaveTable();
}

void ReadTexture(AttributesInterface& attributes, const char* key, std::string& out)
{
    std::string path;
    prop::GetStringWithDefault(attributes, key, "", StrategicPointExtInfo::kMaxTextureLength, path);
    out = path.empty() ? std::string() : "data:" + path;
    // The prefix counts towards the limit: a path of 253 characters becomes 258 with "data:" and
    // is cut to 255.
    out.resize(std::min(out.size(), StrategicPointExtInfo::kMaxTextureLength));
}

// Removes the pairs whose race is no race blueprint or whose entity has no entity bag.
void ValidatePairs(const PropertyBagGroup& group, const char* listName,
                   std::vector<StrategicPointExtInfo::RacePair>& pairs)
{
    // The null tests come first because Query is given a dereferenced pointer. A group of the
    // right type can still lack the bag, which is why the type asked for in ReadPairs is not
    // enough.
    const auto invalid = [](const StrategicPointExtInfo::RacePair& pair)
    {
        return pair.race == nullptr || pair.entity == nullptr ||
               Query<RaceBag>(*pair.race) == nullptr ||
               Query<EntityExtInfo>(*pair.entity) == nullptr;
    };
    for (auto it = pairs.begin(); it != pairs.end();)
    {
        if (invalid(*it))
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                                  group.GetFilename().c_str(), "ebp or race in %s is invalid",
                                  listName);
            // erase returns the element after the removed one, so the iterator must not be
            // advanced here as well. The remaining pairs keep their order, on which
            // GetListeningPoint depends when a race has several.
            it = pairs.erase(it);
        }
        else
        {
            ++it;
        }
    }
}
}  // namespace

void StrategicPointExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    captureTime = ReadCaptureTicks(attributes, "capture_time");
    uncaptureTime = ReadCaptureTicks(attributes, "uncapture_time");
    prop::GetFloatWithDefault(attributes, "secure_radius", 15.0f, secureRadius);
    prop::GetBoolWithDefault(attributes, "is_victory_point", false, isVictoryPoint);
    prop::GetBoolWithDefault(attributes, "is_stratagem", false, isStratagem);
    std::string behavior;
    prop::GetStringWithDefault(attributes, "decorator_behavior", "always_on", kMaxNameLength,
                               behavior);
    // Case is ignored, and text that matches neither name gives always on without a message, so a
    // misspelt value looks the same as the default.
    decoratorBehavior = base::EqualsNoCase(behavior, "always_off") ? kDecoratorAlwaysOff
                        : base::EqualsNoCase(behavior, "on_during_capture")
                            ? kDecoratorOnDuringCapture
                            : kDecoratorAlwaysOn;
    prop::GetFloatWithDefault(attributes, "decorator_scale", 0.0f, 10000.0f, 1.0f, decoratorScale);
    prop::GetIntWithDefault(attributes, "maximum_addon_structures", 0, maximumAddonStructures);
    float radius = 10000.0f;
    prop::GetFloatWithDefault(attributes, "addon_build_radius", 0.0f, 10000.0f, 10000.0f, radius);
    // Compare this with a squared distance. A radius of 30 is kept as 900, and the default of
    // 10000 as 1.0e8, which is also the field's initial value.
    addonBuildRadius = radius * radius;
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    LoadActionGroups(capturedActions, attributes, registry, "captured_actions");
    ReadAllowedToCapture(attributes, allowedToCapture);
    LoadActionGroups(securedActions, attributes, registry, "secured_actions");
    ReadPairs(attributes, "listening_points", "listening_point", listeningPoints);
    ReadPairs(attributes, "addons", "addon", addons);

    // These keys are relative to the animation table, so the reads must stay between entering and
    // leaving it.
    attributes.EnterTable("animation");
    prop::LoadDCAKey(attributes, "state_machine_name", stateMachineName);
    prop::LoadDCAKeyFromAnyString(attributes, "captured_state", capturedState);
    prop::LoadDCAKeyFromAnyString(attributes, "uncaptured_state", uncapturedState);
    prop::LoadDCAKeyFromAnyString(attributes, "secured_state", securedState);
    attributes.LeaveTable();

    // Cleared outside the test because ReadTexture runs only when the table exists; otherwise a
    // repeated Load without the table would keep the old paths.
    neutralTexture.clear();
    allyTexture.clear();
    enemyTexture.clear();
    if (attributes.HasTable("decorator_ui"))
    {
        attributes.EnterTable("decorator_ui");
        ReadTexture(attributes, "neutral", neutralTexture);
        ReadTexture(attributes, "ally", allyTexture);
        ReadTexture(attributes, "enemy", enemyTexture);
        attributes.LeaveTable();
    }
}

// The pair checks query bags of other blueprints, so those must be loaded by the time this runs.
void StrategicPointExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    ValidateActionList(registry, group, capturedActions);
    ValidateActionList(registry, group, securedActions);
    ValidatePairs(group, "listening_points", listeningPoints);
    ValidatePairs(group, "addons", addons);
}

void StrategicPointExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    collector.AddActionList(&capturedActions);
    collector.AddActionList(&securedActions);
}

// The caller has a race bag while the pairs hold race groups, so each group's bag is looked up and
// compared by address. A null race matches nothing; without that test it would equal the result
// for a group that has no bag.
const PropertyBagGroup* StrategicPointExtInfo::GetListeningPoint(const RaceBag* race) const
{
    for (const RacePair& pair : listeningPoints)
    {
        if (race != nullptr && Query<RaceBag>(*pair.race) == race)
        {
            return pair.entity;
        }
    }
    return nullptr;
}

// out is not cleared, so results add to what the caller already holds. Unlike GetListeningPoint
// this does not stop at the first match: a race with two add-on records gets both.
void StrategicPointExtInfo::GetAddons(const RaceBag* race,
                                      std::vector<const PropertyBagGroup*>& out) const
{
    for (const RacePair& pair : addons)
    {
        if (race != nullptr && Query<RaceBag>(*pair.race) == race)
        {
            out.push_back(pair.entity);
        }
    }
}

bool StrategicPointExtInfo::IsAllowedToCapture(const PropertyBagGroup* squadBlueprint) const
{
    // Blueprints are compared by address. Null passes when the list is empty and fails otherwise,
    // because ReadAllowedToCapture stores no null.
    return allowedToCapture.empty() || std::find(allowedToCapture.begin(), allowedToCapture.end(),
                                                 squadBlueprint) != allowedToCapture.end();
}
