/*
 * Drops a series of shells around a target, with random gaps between them and random launch and
 * impact points. The action loads the settings and checks owner and target; Execute then creates a
 * state that fixes both centres and the projectile blueprint once. Update counts ticks up to a
 * drawn limit, fires one shell and draws the next limit until the salvo count is reached. Gaps and
 * points come from the world's random stream, so the number and order of the draws are part of the
 * simulation, and GetSyncToken adds the running values to the sync check.
 */
#include "game/gamemod/simulation/actions/offmapartilleryaction.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/math/scalar.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensions/projectileext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/states/stateprojectile.h"

namespace
{
constexpr size_t kMaxNameLength = 256;
// Each of these bounds is also the default of its own key, so with neither key set the gap is
// drawn from the full range of 0.125 to 1000 seconds.
constexpr float kMinShellSeconds = 0.125f;
constexpr float kMaxShellSeconds = 1000.0f;
constexpr float kMaxOffset = 1000.0f;

uint32_t SecondsToShellTicks(float seconds)
{
    // Negative tick counts are raised to 0 before the cast, which would otherwise turn them into
    // huge unsigned values.
    return static_cast<uint32_t>(std::max(0, SecondsToTicks()(seconds)));
}

// A point of the disc of `radius` about the centre, drawn from the stream ("OMAJ").
Math::Vector3f PointInDisc(const Math::Vector3f& centre, float radius)
{
    const float angle = g_World->GetRandRange(0.0f, Math::kTwoPi, FourLetterID("OMAJ"));
    // The distance is drawn evenly, not the area, so points gather near the centre: with a radius
    // of 20, about half land within 10, a quarter of the disc.
    const float distance = g_World->GetRandRange(0.0f, radius, FourLetterID("OMAJ"));
    // The height stays that of the centre; a caller that needs ground height must set it.
    Math::Vector3f point{centre.x + distance * Numbrel::Cos(angle), centre.y,
                         centre.z + distance * Numbrel::Sin(angle)};
    GroundDynamicsUtils::ClampPositionInsideWorld(point);
    return point;
}
}  // namespace

bool OffMapArtilleryAction::Load(AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "weapon_name", "", kMaxNameLength, name);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // A missing manager, an empty name or a name without a group leaves this null, and the load
    // then fails at the end.
    weapon = groups != nullptr && !name.empty() ? groups->GetGroup(name) : nullptr;
    prop::GetFloatWithDefault(attributes, "radius", 1.0f, 10000.0f, 25.0f, radius);
    int32_t count = 25;
    prop::GetIntWithDefault(attributes, "num_salvo", 1, 1000, 25, count);
    salvoes = static_cast<uint32_t>(count);
    float shortest = kMinShellSeconds;
    float longest = kMaxShellSeconds;
    prop::GetFloatWithDefault(attributes, "time_range_between_shells_min", kMinShellSeconds,
                              kMaxShellSeconds, kMinShellSeconds, shortest);
    prop::GetFloatWithDefault(attributes, "time_range_between_shells_max", kMinShellSeconds,
                              kMaxShellSeconds, kMaxShellSeconds, longest);
    shortestTicks = SecondsToShellTicks(shortest);
    longestTicks = SecondsToShellTicks(longest);
    prop::GetFloatWithDefault(attributes, "source_offset_x", -kMaxOffset, kMaxOffset, 0.0f,
                              sourceOffset.x);
    prop::GetFloatWithDefault(attributes, "source_offset_y", -kMaxOffset, kMaxOffset, 0.0f,
                              sourceOffset.y);
    prop::GetFloatWithDefault(attributes, "source_offset_z", -kMaxOffset, kMaxOffset, 0.0f,
                              sourceOffset.z);
    return weapon != nullptr;
}

bool OffMapArtilleryAction::CheckOwner(const ConstOwnerPointer& owner) const
{
    return owner.GetOwningPlayer() != nullptr;
}

bool OffMapArtilleryAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    const int32_t kind = target.GetKind();
    // Other target kinds are turned away because the barrage needs a place to aim at.
    return CheckOwner(owner) &&
           (kind == Target::TK_Position || kind == Target::TK_Entity || kind == Target::TK_Squad);
}

void OffMapArtilleryAction::CollectDependencies(IPBGDependencyCollector& collector) const
{
    if (weapon != nullptr)
    {
        collector.AddGroup(weapon);
    }
}

std::unique_ptr<Action> OffMapArtilleryAction::Execute(const ConstOwnerPointer& owner,
                                                       const Target& target,
                                                       const ActionExecuteContext&) const
{
    // The state's constructor draws from the world without a check of its own, so the world must
    // be tested here.
    if (!CheckTarget(owner, target) || g_World == nullptr)
    {
        return nullptr;
    }
    return std::make_unique<OffMapArtilleryActionState>(OwnerAsTarget(owner), target, *this);
}

// The action is kept by reference and read again for each shell, so it must outlive the state.
OffMapArtilleryActionState::OffMapArtilleryActionState(const Target& owner, const Target& target,
                                                       const OffMapArtilleryAction& action)
    : ActionState(owner, target), m_action(action)
{
    // The position is taken once: the barrage stays on this spot even if the target entity or
    // squad moves away.
    m_targetPosition = target.GetPosition();
    GroundDynamicsUtils::ClampPositionInsideWorld(m_targetPosition);
    // The offset is added to the clamped target position, and the sum is clamped again because the
    // offset may lead out of the world.
    m_sourcePosition = m_targetPosition + action.sourceOffset;
    GroundDynamicsUtils::ClampPositionInsideWorld(m_sourcePosition);
    const Player* player = TargetAsOwner(owner).GetOwningPlayer();
    // The ID is kept instead of the pointer, and the player is looked up again for each shell.
    m_playerID = player != nullptr ? player->GetID() : Player::InvalidID;
    // The group's type is tested before the query, so a group of another kind gives no projectile.
    const WeaponBag* bag =
        action.weapon != nullptr && action.weapon->GetType() == WeaponBag::kGroupType
            ? Query<WeaponBag>(*action.weapon)
            : nullptr;
    m_projectile = bag != nullptr ? bag->projectile : nullptr;
    if (m_projectile == nullptr || !m_projectile->IsLoadComplete())
    {
        return;
    }
    m_nextTickLimit = DrawTickLimit();
    m_areaExtent = action.radius;
    // Set last, after the projectile is known to be loaded and the first limit is drawn; Update
    // ends the action when this is false.
    m_valid = true;
}

uint32_t OffMapArtilleryActionState::DrawTickLimit() const
{
    const float drawn =
        g_World->GetRandRange(static_cast<float>(m_action.shortestTicks),
                              static_cast<float>(m_action.longestTicks), FourLetterID("OMAT"));
    // It divides the tick count: never below one tick.
    return std::max(1u, static_cast<uint32_t>(std::floor(drawn)));
}

bool OffMapArtilleryActionState::Update()
{
    if (!m_valid || g_World == nullptr)
    {
        return false;
    }
    const uint32_t count = m_tickCount++;
    // A count of 0 fires at once whatever the limit. After a shell the count restarts at 1, so
    // with a limit of 3 the counts 1 and 2 wait and 3 fires, three updates after the last shell.
    if (count % m_nextTickLimit != 0)
    {
        return true;
    }
    // Drawn before FireShell makes its own draws from the same stream; swapping the two would
    // change the values each gets.
    m_nextTickLimit = DrawTickLimit();
    m_tickCount = 1;
    FireShell();
    // The test follows the shot, so at least one shell is fired. Counting from 1 with 3 salvos,
    // the first two shots raise the count to 2 and 3, and the third ends the action.
    if (m_salvoCount < m_action.salvoes)
    {
        ++m_salvoCount;
        return true;
    }
    m_salvoCount = 1;
    return false;
}

void OffMapArtilleryActionState::FireShell() const
{
    // Both points are drawn before anything can fail, so a skipped shell uses up as many random
    // values as a fired one. They are independent, so the shells do not fly in parallel.
    const Math::Vector3f launch = PointInDisc(m_sourcePosition, m_areaExtent);
    Math::Vector3f impact = PointInDisc(m_targetPosition, m_areaExtent);
    // Puts the impact on the ground below or above the target's own height; the launch point keeps
    // the height of the source.
    impact.y = g_World->GetCollisionSystem().QueryTerrainHeight(impact.x, impact.z,
                                                                CollisionSystem::QT_All);
    // Created without a player; the firing player is attached through SetShooter below.
    Entity* shell = g_World->CreateEntity(m_projectile, Player::InvalidID, launch);
    ProjectileExt* ext = shell != nullptr ? ProjectileExt::Of(*shell) : nullptr;
    if (ext == nullptr)
    {
        // Nothing to fly: this shell is skipped.
        if (shell != nullptr)
        {
            // Removes the entity that was created but cannot fly. Update still counts the shot as
            // a salvo.
            g_World->DeleteEntity(shell->GetID());
        }
        return;
    }
    const Player* player = g_World->GetPlayerFromID(m_playerID);
    const ConstOwnerPointer owner = TargetAsOwner(GetOwner());
    const Entity* shooter = owner.GetEntity();
    // For a squad owner the first member stands in as the shooter; an empty squad leaves the
    // shooter null.
    if (shooter == nullptr && owner.GetSquad() != nullptr)
    {
        const std::vector<uint32_t>& members = owner.GetSquad()->GetMemberIDs();
        shooter = members.empty() ? nullptr : g_World->GetEntityFromID(members.front());
    }
    if (player != nullptr)
    {
        ext->SetShooter(player, shooter);
    }
    const Math::Vector3f toward = impact - launch;
    // The heading ignores height. From (0, 100, 0) to (30, 0, 40) the flat vector has length 50,
    // which gives the heading (0.6, 0, 0.8).
    const Math::Vector3f flat{toward.x, 0.0f, toward.z};
    // With the launch point straight above the impact the length is 0, so the division is avoided
    // and the shell keeps the heading it has.
    if (Math::Length(flat) > 0.0f)
    {
        shell->SetHeading(flat * (1.0f / Math::Length(flat)));
    }
    shell->SetEntityFlag(Entity::EF_Alive);
    g_World->SpawnEntity(*shell, launch);

    ProjectileData data;
    // The weapon cannot be null here, because a valid state took its projectile from that weapon.
    data.weaponChoiceID = static_cast<int32_t>(m_action.weapon->GetID());
    data.hardpointIndex = -1;
    data.launchPosition = launch;
    data.aimTarget.SetPosition(impact);
    data.hits = true;
    // The command only carries the flight data into the projectile state. It is owned by this
    // function and destroyed when the function returns.
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandEntity(CMD_Projectile, false, player, *shell);
    if (command != nullptr)
    {
        SetCommandProjectileData(*command, data);
    }
    if (EntityController* controller = shell->GetController())
    {
        if (BaseState* state = controller->QIState(StateProjectile::kStateID))
        {
            // Changes the state directly with the command just built. Without a command the state
            // is still entered, but with a null pointer.
            controller->GetStateProcessor().ChangeStateNow(state, command.get());
        }
    }
    // The owner's team sees the shell for its whole flight.
    if (player != nullptr)
    {
        ModMatchRules::Instance().RevealEntityForTeam(player->GetID(), *shell, -1);
    }
}

void OffMapArtilleryActionState::GetSyncToken(CRCBlock& block) const
{
    // The keys are looked up on the first call and kept in statics, so later calls only reuse
    // them.
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_section = key("OffMapArtilleryActionState");
    static const Dictionary::Key s_extent = key("AreaExtent");
    static const Dictionary::Key s_salvo = key("SalvoCount");
    static const Dictionary::Key s_ticks = key("Tick Count");
    static const Dictionary::Key s_limit = key("Next Tick Limit");
    static const Dictionary::Key s_valid = key("Valid");
    static const Dictionary::Key s_tx = key("TargetPos x");
    static const Dictionary::Key s_ty = key("TargetPos y");
    static const Dictionary::Key s_tz = key("TargetPos z");
    static const Dictionary::Key s_sx = key("SourcePos x");
    static const Dictionary::Key s_sy = key("SourcePos y");
    static const Dictionary::Key s_sz = key("SourcePos z");
    PushCRCSection(block, s_section);
    // The order in which values are added affects the checksum, so it has to be the same on all
    // machines that compare it.
    GetTarget().GetSyncToken(block);
    GetOwner().GetSyncToken(block);
    AddCRCValues(block, CRCField{s_extent, m_areaExtent}, CRCField{s_salvo, m_salvoCount},
                 CRCField{s_ticks, m_tickCount}, CRCField{s_limit, m_nextTickLimit},
                 CRCField{s_valid, m_valid}, CRCField{s_tx, m_targetPosition.x},
                 CRCField{s_ty, m_targetPosition.y}, CRCField{s_tz, m_targetPosition.z});
    AddCRCValues(block, CRCField{s_sx, m_sourcePosition.x}, CRCField{s_sy, m_sourcePosition.y},
                 CRCField{s_sz, m_sourcePosition.z});
    // Closes the section pushed above; an early return added between the two would leave it open.
    PopCRCSection(block);
}
