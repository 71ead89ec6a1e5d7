/*
 * Loads how a squad moves: its leapfrogging from cover to cover, its holds and delays, and the
 * actions run when the move type is set or used. Times are written in seconds and stored in ticks
 * through ReadTicks, and the pace name becomes a number through ParsePace. Once the values are
 * read, Load brings three minimum and maximum pairs into order. The two action lists are then
 * checked and reported by the later calls.
 */
#include "game/gamemod/simulation/propertybags/movetypebag.h"

#include <algorithm>
#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey MoveTypeBag::kKey{"move_type_bag"};

namespace
{
constexpr size_t kMaxPaceLength = 63;

// Reads a time between 0 and maximum seconds and returns it in ticks.
int32_t ReadTicks(const AttributesInterface& attributes, const char* name, float maximum,
                  float seconds)
{
    // seconds is passed twice: it carries the default in and brings the value read out.
    prop::GetFloatWithDefault(attributes, name, 0.0f, maximum, seconds, seconds);
    return SecondsToTicks()(seconds);
}

void ReadOptionalActions(ActionList& list, AttributesInterface& attributes, const char* name)
{
    // A blueprint without this table leaves the list as it is; the clearing in LoadActionList
    // happens only when the table exists.
    if (attributes.HasTable(name))
    {
        attributes.EnterTable(name);
        LoadActionList(list, attributes, ActionInfoRegistry::Global(), true);
        attributes.LeaveTable();
    }
}
}  // namespace

// Turns a pace name into its index in kPaces, ignoring ASCII case: "Slow" gives 2 and "fast" gives
// 4. Unknown names, "stopped" and "veryslow" all give P_VeryFast, so the result is never one of
// the two lowest paces.
int32_t MoveTypeBag::ParsePace(std::string_view name)
{
    // The index is returned as the pace, so the order must match the P_ values. Entries must be
    // lower case, because the comparison lowers only the letters of the name passed in.
    static constexpr const char* kPaces[] = {"stopped", "veryslow", "slow",
                                             "medium",  "fast",     "veryfast"};
    // One past the last index, meaning that no name has matched yet.
    int32_t pace = 6;
    for (int32_t i = 0; i < 6; ++i)
    {
        const std::string_view candidate(kPaces[i]);
        // The sizes are compared first because std::equal walks the whole of name and would
        // otherwise run past the end of a shorter candidate. It also keeps "slow" from matching
        // the start of a longer name.
        if (name.size() == candidate.size() &&
            std::equal(
                name.begin(), name.end(), candidate.begin(),
                [](char a, char b)
                { return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b; }))
        {
            pace = i;
            break;
        }
    }
    return pace == 6 || pace == P_Stopped || pace == P_VerySlow ? P_VeryFast : pace;
}

void MoveTypeBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetFloatWithDefault(attributes, "safety_multiplier_for_pathfinding_weights", 0.0f, 1.0f,
                              0.0f, safetyMultiplier);
    prop::GetFloatWithDefault(attributes, "speed_multiplier_for_pathfinding_weights", 0.0f, 1.0f,
                              0.0f, speedMultiplier);
    prop::GetFloatWithDefault(attributes, "chance_to_leapfrog_to_cover", 0.0f, 1.0f, 1.0f,
                              chanceToLeapfrogToCover);
    prop::GetFloatWithDefault(attributes, "chance_to_leapfrog_to_open_ground", 0.0f, 1.0f, 1.0f,
                              chanceToLeapfrogToOpenGround);
    prop::GetFloatWithDefault(attributes, "chance_to_soft_select_cover", 0.0f, 1.0f, 1.0f,
                              chanceToSoftSelectCover);
    prop::GetBoolWithDefault(attributes, "use_leapfrog_move_only_while_attacked", false,
                             leapfrogOnlyWhileAttacked);
    leapfrogAfterAttackTicks =
        ReadTicks(attributes, "secs_to_leapfrog_after_attack", 1000.0f, 3.0f);
    holdOnCoverSpotMinTicks = ReadTicks(attributes, "secs_to_hold_on_cover_spot_min", 10.0f, 3.0f);
    holdOnCoverSpotMaxTicks = ReadTicks(attributes, "secs_to_hold_on_cover_spot_max", 10.0f, 3.0f);
    delayLeapfrogStartMinTicks =
        ReadTicks(attributes, "secs_to_delay_leapfrog_start_min", 1000.0f, 1.0f);
    delayLeapfrogStartMaxTicks =
        ReadTicks(attributes, "secs_to_delay_leapfrog_start_max", 1000.0f, 1.0f);
    betweenLeapfrogsMinTicks = ReadTicks(attributes, "secs_between_leapfrogs_min", 1000.0f, 0.5f);
    betweenLeapfrogsMaxTicks = ReadTicks(attributes, "secs_between_leapfrogs_max", 1000.0f, 0.5f);
    prop::GetFloatWithDefault(attributes, "leapfrog_cover_search_radius", 1.0f, 20.0f, 5.0f,
                              leapfrogCoverSearchRadius);
    prop::GetFloatWithDefault(attributes, "percent_to_pull_toward_cover_on_soft_selection", 0.0f,
                              1.0f, 0.8f, pullTowardCoverOnSoftSelection);
    blendToRealLeaderTicks =
        ReadTicks(attributes, "time_to_blend_from_virtual_to_real_leader", 5.0f, 1.0f);
    float radius = 8.0f;
    prop::GetFloatWithDefault(attributes, "no_leapfrog_within_radius_of_target", 0.0f, 50.0f, 8.0f,
                              radius);
    // Stored squared so that it can be held against a squared distance without a root: the default
    // 8 becomes 64 and the upper limit 50 becomes 2500.
    noLeapfrogWithinRadiusSquared = radius * radius;
    prop::GetIntWithDefault(attributes, "max_elements_leapfrogging_simultaneously", 1, 4, 4,
                            maxElementsLeapfrogging);
    holdAtMoveStartMinTicks = ReadTicks(attributes, "secs_to_hold_at_move_start_min", 2.0f, 0.125f);
    holdAtMoveStartMaxTicks = ReadTicks(attributes, "secs_to_hold_at_move_start_max", 2.0f, 0.75f);
    prop::GetFloatWithDefault(attributes, "speed_cap_to_catchup", 0.5f, 9.0f, 9.0f,
                              speedCapToCatchup);
    std::string pace;
    prop::GetStringWithDefault(attributes, "pace_to_leapfrog", "veryfast", kMaxPaceLength, pace);
    paceToLeapfrog = ParsePace(pace);
    prop::GetFloatWithDefault(attributes, "hold_at_move_start_modifier_when_threatened", 0.0f,
                              100.0f, 0.4f, holdAtMoveStartModifierWhenThreatened);
    prop::GetFloatWithDefault(attributes, "min_formation_speed_multiplier_when_threatened", 0.0f,
                              1.0f, 0.7f, minFormationSpeedMultiplierWhenThreatened);
    ReadOptionalActions(actionsOnSet, attributes, "actions_performed_on_set");
    ReadOptionalActions(actionsOnMove, attributes, "actions_performed_on_move");

    // These three pairs are read independently, so a minimum can exceed its maximum; the maximum
    // is then raised to it. With secs_to_hold_on_cover_spot_min at 5 and no maximum given, the
    // default of 3 seconds gives way to the ticks of 5 seconds. This has to follow the reads
    // above.
    holdOnCoverSpotMaxTicks = std::max(holdOnCoverSpotMaxTicks, holdOnCoverSpotMinTicks);
    delayLeapfrogStartMaxTicks = std::max(delayLeapfrogStartMaxTicks, delayLeapfrogStartMinTicks);
    betweenLeapfrogsMaxTicks = std::max(betweenLeapfrogsMaxTicks, betweenLeapfrogsMinTicks);
}

void MoveTypeBag::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, actionsOnSet);
    ValidateActionList(ActionInfoRegistry::Global(), group, actionsOnMove);
}

void MoveTypeBag::CollectDependencies(IPBGDependencyCollector& collector) const
{
    // The collector is given the addresses of the bag's own lists, the same two that
    // PostLoadValidate checks.
    collector.AddActionList(&actionsOnSet);
    collector.AddActionList(&actionsOnMove);
}
