/*
 * Decides whether capturing is possible by layering tests: first the squad's own state, then the
 * point's extension, then the owning player. CanSquadCapturePoint runs CanSquadCaptureNow with the
 * hold check and ends in CanPlayerCapturePoint, whichever branch it takes. Visibility changes
 * which tests count, so a point the player cannot see is judged without its current capture state.
 * GetSquadCaptureRate is separate: it computes a rate and does not check that capture is allowed.
 */
#include "game/gamemod/simulation/queries/capturequeries.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
constexpr char kSquadCaptureBag[] = "squad_capture_strategic_point_ext";
// Squad and entity modifiers are looked up by different calls, so 0 and 7 go with the squad calls,
// 35 and 36 with the entity calls.
constexpr uint32_t kSquadModifierCaptureRate = 0;
constexpr uint32_t kSquadModifierCaptureEnable = 7;
constexpr uint32_t kEntityModifierCaptureTicks = 35;
constexpr uint32_t kEntityModifierCaptureEnabled = 36;

const Player* OwnerOf(const Squad& squad)
{
    return g_World != nullptr ? g_World->GetPlayerFromID(squad.GetOwnerID()) : nullptr;
}
}  // namespace

bool CanSquadCaptureNow(const Squad* squad, bool checkHold)
{
    const BlueprintAccess& access = BlueprintAccess::Instance();
    if (squad == nullptr || !access.HasBag(squad->GetBlueprint(), kSquadCaptureBag))
    {
        return false;
    }
    // The default of 1 means a bag that leaves a key out has it set: with "can_capture" at 0 and
    // "can_uncapture" absent, the squad still passes.
    const bool canCapture =
        access.GetValue(squad->GetBlueprint(), kSquadCaptureBag, "can_capture", 1.0f) != 0.0f;
    const bool canUncapture =
        access.GetValue(squad->GetBlueprint(), kSquadCaptureBag, "can_uncapture", 1.0f) != 0.0f;
    if (!canCapture && !canUncapture)
    {
        return false;
    }
    if (checkHold && IsSquadInHold(squad))
    {
        return false;
    }
    if (!BlueprintCostModifiers::Instance().IsSquadModifierEnabled(
            squad, kSquadModifierCaptureEnable, true))
    {
        return false;
    }
    const std::vector<Entity*> members = GetSquadMembers(squad, false);
    // One fit member is enough; for a squad with no members any_of is false, so it cannot capture.
    return std::any_of(
        members.begin(), members.end(),
        [](const Entity* member)
        { return member->HasEntityFlag(Entity::EF_Alive) && !IsEntityUnconscious(member); });
}

bool CanSquadCapturePoint(const Squad* squad, const Entity* point, bool checkVisibility)
{
    if (squad == nullptr || point == nullptr || !CanSquadCaptureNow(squad, true) ||
        !StrategicPointExt::AllowsSquadBlueprint(*point, squad->GetBlueprint()))
    {
        return false;
    }
    const Player* owner = OwnerOf(*squad);
    if (checkVisibility && !IsEntityVisibleToPlayer(owner, point, true, false))
    {
        // Returns before the extension is asked about this squad or about other capturers. The
        // player test finds the point unseen as well and skips CanCapture, which leaves entity
        // modifier 36 to decide.
        return CanPlayerCapturePoint(point, owner, false, true);
    }
    // A point without the extension passes over this block but is still refused, because
    // CanPlayerCapturePoint returns false for it.
    if (const StrategicPointExt* ext = GetEntityStrategicPointExt(point))
    {
        // A squad already capturing the point still may: its own capture does not shut it out.
        const bool othersCapture = ext->HasCapturers() && !ext->IsCapturer(*squad);
        if (!ext->CanSquadCapture(*squad) || othersCapture)
        {
            return false;
        }
    }
    return CanPlayerCapturePoint(point, owner, false, checkVisibility);
}

bool CanPlayerCapturePoint(const Entity* point, const Player* player, bool force,
                           bool checkVisibility)
{
    const StrategicPointExt* ext = GetEntityStrategicPointExt(point);
    if (ext == nullptr)
    {
        return false;
    }
    // Without the visibility check the point counts as seen, so CanCapture is asked.
    const bool seen = !checkVisibility || IsEntityVisibleToPlayer(player, point, true, false);
    if (seen && !ext->CanCapture(force, player))
    {
        return false;
    }
    // `force` bypasses the modifier but not the extension requirement above; a seen point must
    // also still pass CanCapture.
    return force || BlueprintCostModifiers::Instance().IsEntityModifierEnabled(
                        point, kEntityModifierCaptureEnabled, true);
}

float GetSquadCaptureRate(const Squad* squad, const Entity* point)
{
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    float rate = 1.0f;
    if (squad != nullptr &&
        BlueprintAccess::Instance().HasBag(squad->GetBlueprint(), kSquadCaptureBag))
    {
        // Squad modifier 0 applies only here, so a null squad or one without the bag goes on with
        // a plain 1.
        rate = modifiers.ModifySquadValue(
            BlueprintAccess::Instance().GetValue(squad->GetBlueprint(), kSquadCaptureBag,
                                                 "capture_rate_multiplier", 1.0f),
            squad, kSquadModifierCaptureRate);
    }
    // The point's modifier works on the squad's already modified rate, not on the bag value.
    return modifiers.ModifyEntityValue(rate, point, kEntityModifierCaptureTicks);
}
