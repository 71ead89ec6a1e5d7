/*
 * Decides whether a soldier sidesteps and where to. ShouldFidgetNow runs the cheap conditions and
 * ends in a chance draw; FindFidgetPosition makes its own draw for the side and tests up to two
 * spots through IsFidgetSpot. Both start with CanEntityFidget, whose checks also cover the
 * controller and squad pointers they use afterwards. The draws advance the world's shared random
 * stream, so adding, dropping or moving one changes the results of later draws.
 */
#include "game/gamemod/simulation/states/fidgetmoves.h"

#include <cmath>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/cover/coverqueries.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/coverinfo.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/weaponrecord.h"

namespace
{
constexpr int32_t kEntityStateIdle = 2;
const FourLetterID kChanceDraw("SFGT");
const FourLetterID kSideDraw("GFGT");
// The fidget distance of each posture (prone, crouch, stand) in "sim_animator_info".
const char* const kFidgetDistanceFields[] = {"fidget_distance_prone", "fidget_distance_crouch",
                                             "fidget_distance_stand"};
constexpr uint32_t kPostureCount = 3;

int32_t CoverPriority(int32_t coverType)
{
    // A missing tuning bag or a negative cover type ranks as unlisted, the weakest priority.
    const ModTuning::CoverInfo* tuning = GetCoverTuningBag();
    if (tuning == nullptr || coverType < 0)
    {
        return CoverTypeInfo::kUnlistedPriority;
    }
    return tuning->GetCoverPriority(static_cast<uint32_t>(coverType));
}

// The line from the entity to the candidate is passable and the cover there no weaker.
bool IsFidgetSpot(const Entity& entity, const PathingParams& params,
                  const Math::Vector2f& candidate)
{
    // The line test comes first and spares the cover lookups for a blocked spot. Without installed
    // cover queries both sides become kNoCover and so get equal priorities, which leaves the line
    // test alone to decide.
    const Math::Vector2f from = entity.GetPosition2D();
    if (!GroundDynamicsUtils::TestLineAllCells(from, candidate, params, 0, &entity, nullptr))
    {
        return false;
    }
    const CoverQueries* cover = CoverQueries::Installed();
    const int32_t current =
        cover != nullptr ? cover->GetEntityCoverType(entity) : CoverQueries::kNoCover;
    const int32_t there =
        cover != nullptr ? cover->GetCoverTypeAt(candidate) : CoverQueries::kNoCover;
    return IsCoverAtLeastAsStrong(CoverPriority(current), CoverPriority(there));
}
}  // namespace

bool IsCoverAtLeastAsStrong(int32_t currentPriority, int32_t candidatePriority)
{
    if (candidatePriority == CoverTypeInfo::kUnlistedPriority)
    {
        return currentPriority == CoverTypeInfo::kUnlistedPriority;
    }
    // With a current priority of 2, a candidate of 1 or 2 passes and one of 3 fails.
    return candidatePriority <= currentPriority;
}

bool CanEntityFidget(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    if (controller == nullptr || GetEntitySquad(entity) == nullptr)
    {
        return false;
    }
    const auto* moving = ExtensionCast<const MovingExt*>(controller->QI(EXTID_Moving));
    if (moving == nullptr || moving->GetCapability() != MovingExt::CAP_Mobile ||
        controller->QI(EXTID_Posture) == nullptr)
    {
        return false;
    }
    return BlueprintAccess::Instance().GetValue(entity.GetBlueprint(), "posture_ext", "can_fidget",
                                                0.0f) != 0.0f;
}

bool ShouldFidgetNow(const Entity& entity, const WeaponRecord& weapon)
{
    // The order matters: CanEntityFidget has to succeed before the controller is dereferenced here
    // and the squad is below.
    if (!CanEntityFidget(entity) ||
        entity.GetController()->IsStateActive(kEntityStateIdle) == nullptr)
    {
        return false;
    }
    if (weapon.GetSetupDuration() >= 1 || weapon.GetTeardownDuration() >= 1)
    {
        return false;
    }
    const Squad* squad = GetEntitySquad(entity);
    if (squad->GetController() == nullptr ||
        squad->GetController()->IsStateActive(kSquadStateCombat) == nullptr || g_World == nullptr)
    {
        return false;
    }
    const float chance = BlueprintAccess::Instance().GetTuningValue(
        "pathfinding", "chance_to_fidget_on_cooldown", 0.0f);
    // Drawn only once every other condition holds, so an entity that is ruled out earlier takes
    // nothing from the random stream.
    return g_World->GetRand(kChanceDraw) < chance;
}

bool FindFidgetPosition(const Entity& entity, bool& right, Math::Vector2f& position)
{
    if (!CanEntityFidget(entity) || g_World == nullptr)
    {
        return false;
    }
    const auto* posture =
        ExtensionCast<const PostureExt*>(entity.GetController()->QI(EXTID_Posture));
    // Posture 3 ("none") has no row of fidget distances: no fidget.
    if (posture == nullptr || posture->GetPosture() >= kPostureCount)
    {
        return false;
    }
    const float distance = BlueprintAccess::Instance().GetTuningValue(
        "sim_animator_info", kFidgetDistanceFields[posture->GetPosture()], 0.0f);
    // The right-hand normal of the heading; an entity facing no direction has none.
    const Math::Vector3f& heading = entity.GetHeading();
    const float length = std::sqrt(heading.x * heading.x + heading.z * heading.z);
    if (!(length > 0.0f))
    {
        return false;
    }
    // The second component is world z. Heading (0, 0, 1) gives (distance, 0), and heading (1, 0,
    // 0) gives (0, -distance). Dividing by the length keeps the step at the tuned distance even
    // when the heading is tilted or not normalised.
    Math::Vector2f offset{heading.z / length * distance, -heading.x / length * distance};
    const uint32_t side = g_World->GetRandMax(2, kSideDraw);
    // Side 0 keeps the right-hand offset and side 1 mirrors it to the left. The draw is made
    // before either spot is tested, so its count does not depend on the terrain.
    if (side == 1)
    {
        offset = {-offset.x, -offset.y};
    }
    PathingParams params;
    GroundDynamicsUtils::GetEntityPathingParams(&entity, params);
    const Math::Vector2f at = entity.GetPosition2D();
    const Math::Vector2f first{at.x + offset.x, at.y + offset.y};
    if (IsFidgetSpot(entity, params, first))
    {
        right = side == 0;
        position = first;
        return true;
    }
    const Math::Vector2f second{at.x - offset.x, at.y - offset.y};
    if (IsFidgetSpot(entity, params, second))
    {
        // The second spot lies opposite the first. If side 1 was drawn, the first was on the left,
        // so this one is on the right and the flag is true.
        right = side == 1;
        position = second;
        return true;
    }
    return false;
}
