/*
 * Counts a structure's build time down as builders, or the structure itself, add work, and keeps
 * health, animator, obstacle state and events in step with it. BeginConstruction sets the full
 * time; AddConstruction gathers work in a pending sum; ApplyConstruction takes its whole part off
 * the time left and ends in OnConstructionComplete. CompleteNow jumps to that end without rewards
 * or event. Squads and the tied point are held as ids and looked up in the world on request, so
 * their getters can return null. Builders also claim spots, kept by index beside the blueprint's
 * construction markers.
 */
#include "game/gamemod/simulation/extensions/constructionext.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/math/basis.h"
#include "engine/math/rotation.h"
#include "engine/math/transform.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/dynamics/buildingdynamics.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/destroyrefund.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/player/playerresources.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
// 2 adds the impassability flag, 3 the enabled flag and the tied entity, 4 self-construction
// and the work not yet applied, 5 the pending completion, the two squads and the builders, 6
// the construction spots' builders.
constexpr uint32_t kChunkVersion = 6;
// More builders than that in a save are garbage.
constexpr uint32_t kMaxSavedBuilders = 4096;
constexpr char kConstructionBag[] = "construction_ext";
constexpr char kSightBag[] = "sight_ext";
constexpr uint32_t kEntityModifierCostTicks = 4;

// A field missing from the tuning reads as 0; for "build_decrease" that means further builders
// lose no efficiency.
float Tuning(const char* field)
{
    return BlueprintAccess::Instance().GetTuningValue("building_info", field, 0.0f);
}
}  // namespace

namespace
{
const MarkerExtInfo* MarkersOf(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    return blueprint != nullptr ? QueryMarkerExtInfo(*blueprint) : nullptr;
}

// The entity's world transform: upright, its heading as the Z axis, at its position.
Math::Matrix43f EntityTransform(const Entity& entity)
{
    // The height is taken out of the heading before the look-at, so markers placed through this
    // matrix do not tilt with a structure whose heading points up or down.
    Math::Matrix43f transform;
    Math::Vector3f ahead = entity.GetHeading();
    ahead.y = 0.0f;
    Math::Matrix43LookAt(entity.GetPosition() + ahead, transform, entity.GetPosition(),
                         {0.0f, 1.0f, 0.0f});
    return transform;
}
}  // namespace

// Gives the spot list one entry per construction marker of the blueprint, all free. Its size stays
// that of the marker list from here on: spot index and marker index are the same number, and
// LoadExt rejects a save with another count.
ConstructionExt::ConstructionExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None)
{
    if (const MarkerExtInfo* markers = MarkersOf(controller.GetEntity()))
    {
        m_spotBuilders.assign(markers->constructionSynchPoints.size(), Entity::InvalidID);
    }
}

std::unique_ptr<Extension> ConstructionExt::Make(EntityController& controller,
                                                 const EntityExtensionEntry&)
{
    return std::make_unique<ConstructionExt>(controller);
}

int32_t ConstructionExt::GetExtensionID() const
{
    return EXTID_Construction;
}

// Keeps the time left at 0 or above. NaN is caught first and becomes 0, so a damaged value reads
// as no time left instead of spreading through the progress arithmetic.
void ConstructionExt::SetConstructionLeft(float left)
{
    m_constructionLeft = std::isnan(left) ? 0.0f : std::max(left, 0.0f);
}

const Entity* ConstructionExt::GetTiedEntity() const
{
    return m_tiedEntityID != Entity::InvalidID && g_World != nullptr
               ? g_World->GetEntityFromID(m_tiedEntityID)
               : nullptr;
}

// Stores the id alone, so the point is looked up afresh by GetTiedEntity. The const_cast is needed
// because registering the structure changes the point's extension.
void ConstructionExt::SetTiedEntity(const Entity* point)
{
    m_tiedEntityID = point != nullptr ? point->GetID() : Entity::InvalidID;
    // The point counts the structure among those built on it.
    if (StrategicPointExt* strategic = GetEntityStrategicPointExt(const_cast<Entity*>(point)))
    {
        strategic->AddStructure(GetEntity());
    }
}

// Switches whether the structure counts as a full obstacle. An unchanged value returns early,
// which spares the collision proxy update and the new stamp; otherwise the flag is set before both
// calls, so they work from the new state.
void ConstructionExt::SetImpassTypeFinalized(bool finalized)
{
    if (m_impassTypeFinalized == finalized)
    {
        return;
    }
    m_impassTypeFinalized = finalized;
    GetEntity().UpdateCollisionProxy();
    // The world stamps the building again: while not final, medium and heavy crushers cross it.
    BuildingDynamics::NotifyImpassChanged(GetEntity());
}

// The build time in ticks after the owner's cost modifiers, or 0 without a "cost_ext". With one,
// it is at least 1 and is cut to whole ticks: 0.4 gives 1, 37.8 gives 37. The negated comparison
// also sends NaN to 1, and the upper bound keeps the cast inside the int32 range.
int32_t ConstructionExt::GetBuildTime() const
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    if (!BlueprintAccess::Instance().HasBag(blueprint, "cost_ext"))
    {
        return 0;
    }
    const float ticks = BlueprintCostModifiers::Instance().ModifyEntityValue(
        BlueprintAccess::Instance().GetValue(blueprint, "cost_ext", "time", 0.0f), &GetEntity(),
        kEntityModifierCostTicks);
    return !(ticks > 1.0f) ? 1 : static_cast<int32_t>(std::min(ticks, 2.0e9f));
}

// The share of the build time already worked off: with 200 ticks in total and 150 left, 1 -
// 150/200 = 0.25. No time left or no build time counts as finished, which also avoids a division
// by zero. The total is computed anew on each call, so a modifier that changes during the build
// shifts the result.
float ConstructionExt::GetProgress() const
{
    const int32_t total = GetBuildTime();
    if (!HasConstructionLeft() || total <= 0)
    {
        return 1.0f;
    }
    return 1.0f - m_constructionLeft / static_cast<float>(total);
}

Squad* ConstructionExt::GetBuilderSquad() const
{
    return m_builderSquadID != Squad::InvalidID && g_World != nullptr
               ? g_World->GetSquadFromID(m_builderSquadID)
               : nullptr;
}

void ConstructionExt::SetBuilderSquad(const Squad* squad)
{
    m_builderSquadID = squad != nullptr ? squad->GetID() : Squad::InvalidID;
}

Squad* ConstructionExt::GetOnConstructionSquad() const
{
    return m_onConstructionSquadID != Squad::InvalidID && g_World != nullptr
               ? g_World->GetSquadFromID(m_onConstructionSquadID)
               : nullptr;
}

void ConstructionExt::SetOnConstructionSquad(const Squad* squad)
{
    m_onConstructionSquadID = squad != nullptr ? squad->GetID() : Squad::InvalidID;
}

// Pays back an unfinished structure by its progress, so it must run while the time left is still
// untouched. Resources are returned to an owning player, and squad charges go through the builder
// squad. The event is sent even when there was no owner or nothing to refund.
void ConstructionExt::RefundUnfinished()
{
    if (!HasConstructionLeft())
    {
        return;
    }
    ResourceAmount refund;
    float energy = 0.0f;
    if (GetEntity().GetOwnerID() != Player::InvalidID &&
        ComputeStructureRefund(GetEntity(), GetProgress(), refund, &energy))
    {
        if (refund != ResourceAmount{})
        {
            ModMatchRules::Instance().AddResources(GetEntity().GetOwnerID(), refund);
        }
        ReturnStructureSquadCharges(*GetEntity().GetBlueprint(), GetBuilderSquad(), energy);
    }
    SendEvent(GameEventSys::GE_UnfinishedDestroyed, 0);
}

// The builders are attached to the completion event alone and come from the last applied round;
// the other codes carry an empty list. Without an event system nothing is sent, and the owner may
// be null.
void ConstructionExt::SendEvent(int32_t code, uint32_t squad) const
{
    GameEventSys* events = GameEventSys::Instance();
    if (events == nullptr)
    {
        return;
    }
    const Player* owner =
        g_World != nullptr ? g_World->GetPlayerFromID(GetEntity().GetOwnerID()) : nullptr;
    events->SendEvent(ConstructionGameEvent(
        code, owner, GetEntity().GetID(), squad, GetProgress(),
        code == GameEventSys::GE_ConstructionComplete ? m_lastBuilders : std::vector<uint32_t>{}));
}

// Passes the progress to the animator and makes the structure an obstacle once it reaches the
// blueprint's threshold. This works one way: a later, lower progress does not undo it. With a
// threshold of 0.3, progress 0.25 leaves it crossable and 0.3 closes it; without a threshold the
// first call does.
void ConstructionExt::SetConstructionProgress(float progress)
{
    AnimatorDispatch::Instance().SetVariable(GetEntity().GetID(), "Build", progress, false);
    const float threshold = BlueprintAccess::Instance().GetValue(
        GetEntity().GetBlueprint(), kConstructionBag, "crushability_threshold", 0.0f);
    if (!m_impassTypeFinalized && progress >= threshold)
    {
        SetImpassTypeFinalized(true);  // from here the structure blocks movement
    }
}

// A blueprint that names no state machine is left alone. The zero passed at the end goes with
// either state.
void ConstructionExt::SetConstructionAnimatorState(bool done) const
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const ConstructionExtInfo* info =
        blueprint != nullptr ? QueryConstructionExtInfo(*blueprint) : nullptr;
    if (info == nullptr || info->stateMachineName == dca::Key::INVALID)
    {
        return;
    }
    AnimatorDispatch::Instance().SetState(
        GetEntity().GetID(), info->stateMachineName,
        done ? info->constructionDoneState : info->constructionState, 0.0f);
}

// Runs the blueprint's start or completion actions with the structure as both the owner and the
// target.
void ConstructionExt::RunActions(bool completed) const
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const ConstructionExtInfo* info =
        blueprint != nullptr ? QueryConstructionExtInfo(*blueprint) : nullptr;
    if (info == nullptr)
    {
        return;
    }
    Target self;
    self.SetEntity(GetEntity());
    ExecuteActionList(ActionExecuteContext(),
                      completed ? info->onConstructionActions : info->onConstructionStartActions,
                      ConstOwnerPointer(&GetEntity()), self, 3);
}

// Puts the structure into its unfinished condition: full time left, low health, weapons off, sight
// off, execution on. OnConstructionComplete undoes these one by one, so a new step here needs its
// counterpart there.
void ConstructionExt::BeginConstruction()
{
    m_constructionEnabled = true;
    // Comes before the progress is read further down; GetProgress divides this value by the same
    // build time and so starts at 0. Without a build time the progress is 1 from the outset.
    SetConstructionLeft(static_cast<float>(GetBuildTime()));
    if (auto* health = ExtensionCast<HealthExt*>(GetController().QI(EXTID_Health)))
    {
        health->BeginUnderConstruction();
        // The health starts at a tuned share of the maximum. ApplyConstruction spreads the
        // remaining share over the build time, so both must use the same tuning field.
        health->SetHealth(health->GetMaxHealth() * Tuning("start_health_percent"));
    }
    if (CombatExt* combat = CombatExt::Of(GetEntity()))
    {
        combat->SetWeaponsDisabled(true);
    }
    // A structure does not see while it is built.
    if (BlueprintAccess::Instance().HasBag(GetEntity().GetBlueprint(), kSightBag))
    {
        GetController().SetEnabledExtension(EXTID_Sight, false);
    }
    GetController().EnableExtensionExecute(EXTID_Construction);
    // Below its threshold a structure begun is no obstacle yet.
    const float threshold = BlueprintAccess::Instance().GetValue(
        GetEntity().GetBlueprint(), kConstructionBag, "crushability_threshold", 0.0f);
    // Has to run before SetConstructionProgress below, which would otherwise find the flag in its
    // earlier state. With a threshold of 0 the structure is not opened to crossing at all.
    if (threshold > 0.0f && GetProgress() < threshold)
    {
        SetImpassTypeFinalized(false);
    }
    SetConstructionProgress(GetProgress());
    SendEvent(GameEventSys::GE_ConstructionBegun, 0);
}

// Builds without builders: the flag makes each execute event add one unit of work, so the build
// lasts about its build time in ticks.
void ConstructionExt::StartSelfConstruction()
{
    m_selfConstruct = true;
    BeginConstruction();
}

// Hands a build already in progress over to the structure itself. Time left, health and pending
// work stay as they are, since BeginConstruction is not run again.
void ConstructionExt::SwitchToSelfConstruction()
{
    if (!IsConstructionInProgress())
    {
        return;
    }
    m_selfConstruct = true;
    GetController().EnableExtensionExecute(EXTID_Construction);
}

// Adds work to the pending sum without touching the time left; ApplyConstruction does that. A null
// builder is accepted only in self-construction. Zero, negative and NaN amounts are dropped, as is
// work on a structure that is not alive and spawned or has construction switched off.
void ConstructionExt::AddConstruction(const Entity* builder, float amount)
{
    if ((builder == nullptr && !m_selfConstruct) || !(amount > 0.0f) ||
        !GetEntity().IsAliveAndSpawned() || !m_constructionEnabled)
    {
        return;
    }
    const Player* owner =
        g_World != nullptr ? g_World->GetPlayerFromID(GetEntity().GetOwnerID()) : nullptr;
    // The cheat puts all the time left into the pending sum, so the next ApplyConstruction can
    // finish the build. It returns before the builder is entered in the list.
    if (BlueprintCostModifiers::Instance().HasReducedBuildTimeCheat(owner))
    {
        m_constructionToApply += m_constructionLeft;
        return;
    }
    float efficiency = 1.0f;
    if (builder != nullptr)
    {
        const float maxEngineers = BlueprintAccess::Instance().GetValue(
            GetEntity().GetBlueprint(), kConstructionBag, "max_engineers", 6.0f);
        const bool counted = std::find(m_currentBuilders.begin(), m_currentBuilders.end(),
                                       builder->GetID()) != m_currentBuilders.end();
        // Once the list holds "max_engineers" builders, a further one adds nothing and is not
        // listed: with 6, the seventh of the round is turned away. Builders already listed still
        // get through, and a limit of 0 or less means no limit.
        if (!counted && maxEngineers > 0.0f &&
            static_cast<float>(m_currentBuilders.size()) >= maxEngineers)
        {
            return;
        }
        if (!counted)
        {
            m_currentBuilders.push_back(builder->GetID());
        }
        // Each builder listed before lowers the efficiency by "build_decrease". At 0.25, three
        // builders giving 1 unit each add 1.0, 0.75 and 0.5, so 2.25 together. The floor at 0
        // keeps a large decrease from taking work away.
        const float before = static_cast<float>(m_currentBuilders.size() - 1);
        efficiency = std::max(0.0f, 1.0f - Tuning("build_decrease") * before);
    }
    m_constructionToApply += efficiency * amount;
}

// Closes a round of work and returns true once no time is left. OnEvent calls it unless the
// building state is active; running it twice in a tick would empty the list of last builders too
// early.
bool ConstructionExt::ApplyConstruction()
{
    // The round's builders become the last builders, which RemoveBuilder and the completion event
    // read, and the current list starts empty so that efficiency is counted anew.
    m_lastBuilders.swap(m_currentBuilders);
    m_currentBuilders.clear();
    if (!HasConstructionLeft())
    {
        return true;
    }
    // Only whole units are taken off, and the fraction waits for the next round. With 1.75 added
    // per round, the first applies 1 and keeps 0.75, the second has 2.5, applies 2 and keeps 0.5.
    const float whole = std::floor(m_constructionToApply);
    m_constructionToApply -= whole;
    const float apply = std::min(m_constructionLeft, whole);
    if (!(apply > 0.0f))
    {
        return false;
    }
    const int32_t total = GetBuildTime();
    // The time left still equals the full build time BeginConstruction stored, so the start
    // actions run here, before the subtraction below makes the two differ.
    if (m_constructionLeft == static_cast<float>(total))
    {
        RunActions(false);  // the first work on it
    }
    m_constructionLeft -= apply;
    if (auto* health = ExtensionCast<HealthExt*>(GetController().QI(EXTID_Health)))
    {
        const float max = health->GetMaxHealth();
        if (total > 0)
        {
            // Health grows by the work applied, not by filling up to a level, so damage taken
            // during the build remains. With maximum 1000, start share 0.1 and 300 ticks, 2 units
            // repair 900 / 300 * 2 = 6.
            health->Repair((max - max * Tuning("start_health_percent")) /
                           static_cast<float>(total) * apply);
        }
    }
    SetConstructionProgress(GetProgress());
    if (HasConstructionLeft())
    {
        return false;
    }
    // Work beyond what was needed is dropped.
    m_constructionToApply = 0.0f;
    if (auto* health = ExtensionCast<HealthExt*>(GetController().QI(EXTID_Health)))
    {
        // The many small repairs can end a fraction short of the maximum through rounding. A gap
        // below 1 is closed; a larger one is real damage and stays.
        if (health->GetMaxHealth() - health->GetHealth() < 1.0f)
        {
            health->Repair(1.0f);
        }
    }
    OnConstructionComplete(false);
    return true;
}

// Finishes the structure at once. Before it is spawned the wish is only remembered, and the placed
// event calls this again.
void ConstructionExt::CompleteNow()
{
    if (!GetEntity().HasEntityFlag(Entity::EF_Spawned))
    {
        m_completePending = true;
        return;
    }
    m_constructionLeft = 0.0f;
    m_constructionToApply = 0.0f;
    // Nobody built it, so no builder from an earlier round may remain listed.
    m_lastBuilders.clear();
    SetConstructionProgress(1.0f);
    OnConstructionComplete(true);
}

// Brings the structure into its finished condition. ApplyConstruction and CompleteNow both clear
// the time left before calling this, so the progress already reads 1 here. A silent completion
// skips the rewards and the event; everything else is the same.
void ConstructionExt::OnConstructionComplete(bool silent)
{
    SetConstructionAnimatorState(true);
    if (auto* health = ExtensionCast<HealthExt*>(GetController().QI(EXTID_Health)))
    {
        health->EndUnderConstruction();
    }
    else if (GetController().IsStateActive(ESID_Dead) != nullptr)
    {
        return;
    }
    // The squad that came with the structure steps out beside it.
    if (Squad* squad = GetOnConstructionSquad();
        squad != nullptr && GetSquadMembers(squad, true).empty())
    {
        // The squad is put into the world only when the member query finds nobody. It stands at
        // the structure's position and faces a point one step ahead along the flattened Z axis.
        const Math::Vector3f at = GetEntity().GetPosition();
        const Math::Matrix43f transform = EntityTransform(GetEntity());
        const Math::Vector3f heading{transform.Row(2).x, 0.0f, transform.Row(2).z};
        SpawnSquadInFormation(squad, at, at + heading, true);
    }
    RunActions(true);
    GetController().SendModEvent(StructureNotifyEvent(&GetEntity(), 0));
    if (BlueprintAccess::Instance().HasBag(GetEntity().GetBlueprint(), kSightBag))
    {
        GetController().SetEnabledExtension(EXTID_Sight, true);
    }
    if (CombatExt* combat = CombatExt::Of(GetEntity()))
    {
        // A mine's weapons are its charge, not guns: they stay off.
        const bool mine = GetController().QI(EXTID_Mine) != nullptr;
        combat->SetWeaponsDisabled(mine);
        if (mine)
        {
            GetController().DisableExtensionExecute(EXTID_Combat);
        }
    }
    // Both are cleared so that the finished structure neither adds work to itself nor keeps
    // receiving execute events for this extension.
    m_selfConstruct = false;
    GetController().DisableExtensionExecute(EXTID_Construction);
    if (!silent)
    {
        GrantCompletionRewards();
        SendEvent(GameEventSys::GE_ConstructionComplete, 0);
    }
    // From here AddConstruction refuses work; it comes last, after the actions and events above
    // have run.
    m_constructionEnabled = false;
}

// Pays the blueprint's gift to the owner and, for a retreat target, makes it the preferred one. A
// structure without an owner or blueprint gets neither.
void ConstructionExt::GrantCompletionRewards() const
{
    const Entity& entity = GetEntity();
    const Player* owner =
        g_World != nullptr ? g_World->GetPlayerFromID(entity.GetOwnerID()) : nullptr;
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    if (owner == nullptr || blueprint == nullptr)
    {
        return;
    }
    const ConstructionExtInfo* info = QueryConstructionExtInfo(*blueprint);
    PlayerResources* resources = PlayerResources::Of(owner);
    if (info != nullptr && resources != nullptr && info->gift != ResourceAmount{})
    {
        resources->AddResources(PlayerResources::RK_Gift, info->gift);
    }
    // A retreat target becomes its owner's preferred one, through the owner's own command.
    const TypeExtInfo* types = QueryTypeExtInfo(*blueprint);
    if (types != nullptr && types->IsRetreatTarget())
    {
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandPlayer(PCMD_SetPreferredRetreatTarget, false, owner, *owner);
        // The command is issued only if it could be made and its data packed; otherwise the
        // preference stays as it was.
        if (command != nullptr &&
            PackCustomData(*command, RetreatTargetData{ConstEntityPointer(&entity)}))
        {
            g_World->DoCommand(*command);
        }
    }
}

// Reports that the build has lost its last builder. It checks the list of the last applied round,
// so a builder who has not worked in that round changes nothing, and no event is sent while others
// remain.
void ConstructionExt::RemoveBuilder(const Entity& builder)
{
    if (!HasConstructionLeft())
    {
        return;
    }
    auto at = std::find(m_lastBuilders.begin(), m_lastBuilders.end(), builder.GetID());
    if (at == m_lastBuilders.end())
    {
        return;
    }
    m_lastBuilders.erase(at);
    if (!m_lastBuilders.empty())
    {
        return;
    }
    const Squad* squad =
        g_World != nullptr ? g_World->GetSquadFromID(builder.GetSquadID()) : nullptr;
    const std::vector<Entity*> members = GetSquadMembers(squad, false);
    // A squad that still has a conscious member has walked away and is named in the event;
    // otherwise the builders count as lost and no squad is given.
    if (squad != nullptr && !members.empty() && IsAnyEntityConscious(members))
    {
        SendEvent(GameEventSys::GE_BuilderLeft, squad->GetID());
    }
    else
    {
        SendEvent(GameEventSys::GE_BuilderLost, 0);
    }
}

// The marker's place and orientation are relative to the structure, so its world transform is
// applied to them. False, with the output unchanged, for a spot index beyond the markers.
bool ConstructionExt::GetSpotTransform(size_t spot, Math::Matrix43f& out) const
{
    const MarkerExtInfo* markers = MarkersOf(GetEntity());
    if (markers == nullptr || spot >= markers->constructionSynchPoints.size())
    {
        return false;
    }
    const MarkerRecord& marker = markers->constructionSynchPoints[spot];
    out = Math::Matrix43Multiply(EntityTransform(GetEntity()),
                                 Math::Matrix43FromQuaternion(marker.orientation, marker.position));
    return true;
}

bool ConstructionExt::GetSpotPosition(size_t spot, Math::Vector3f& out) const
{
    Math::Matrix43f transform;
    if (!GetSpotTransform(spot, transform))
    {
        return false;
    }
    out = transform.Row(3);
    return true;
}

// Whether the builder could stand on the spot's cell. With `builderCounts` the builder's own
// presence also makes the cell taken; without it the builder is left out of the test. A position
// that is not finite or lies outside the grid is not free.
bool ConstructionExt::IsSpotCellFree(size_t spot, const Entity& builder, bool builderCounts) const
{
    Math::Vector3f position;
    if (!GetSpotPosition(spot, position) || !std::isfinite(position.x) ||
        !std::isfinite(position.z))
    {
        return false;
    }
    const PathCell cell = GroundDynamicsUtils::WorldToCell(position.x, position.z);
    if (!GroundDynamicsUtils::IsCellInsideGrid(cell))
    {
        return false;
    }
    PathingParams params;
    GroundDynamicsUtils::GetEntityPathingParams(&builder, params);
    // A negative layer has no clearance to look up, so the grid test below decides alone.
    if (params.layer >= 0 &&
        !GroundDynamicsUtils::HasCellClearance(params.layer, cell, params.size))
    {
        return false;
    }
    return GroundDynamicsUtils::SparseGridTestCell(cell, params.size, params.blockMask, 0,
                                                   builderCounts ? nullptr : &builder) == 0;
}

// Gives the builder a spot, or returns false when none is usable. A spot it holds is kept while
// its cell is taken, by itself or by something else. If that cell is empty, the spot is given up
// first and competes again with the others, so a builder on its way may change to a nearer one.
bool ConstructionExt::ClaimConstructionSpot(const Entity& builder)
{
    const uint32_t id = builder.GetID();
    for (size_t spot = 0; spot < m_spotBuilders.size(); ++spot)
    {
        if (m_spotBuilders[spot] != id)
        {
            continue;
        }
        if (!IsSpotCellFree(spot, builder, true))
        {
            return true;  // standing there or held up: the spot stays the builder's
        }
        m_spotBuilders[spot] = Entity::InvalidID;
    }
    size_t best = m_spotBuilders.size();
    float bestDistance = 0.0f;
    for (size_t spot = 0; spot < m_spotBuilders.size(); ++spot)
    {
        Math::Vector3f position;
        if (m_spotBuilders[spot] != Entity::InvalidID || !IsSpotCellFree(spot, builder, false) ||
            !GetSpotPosition(spot, position))
        {
            continue;
        }
        const float dx = position.x - builder.GetPosition().x;
        const float dz = position.z - builder.GetPosition().z;
        const float distance = dx * dx + dz * dz;
        // Squared distances on the ground plane are enough for comparing. The strict test keeps
        // the lower index on a tie: with 9, 4 and 4 the second spot wins. `best` equal to the list
        // size means none found yet.
        if (best == m_spotBuilders.size() || distance < bestDistance)
        {
            best = spot;
            bestDistance = distance;
        }
    }
    if (best == m_spotBuilders.size())
    {
        return false;
    }
    m_spotBuilders[best] = id;
    return true;
}

// Frees every spot held by this builder; it does no harm for a builder that holds none.
void ConstructionExt::ReleaseConstructionSpots(const Entity& builder)
{
    for (uint32_t& holder : m_spotBuilders)
    {
        holder = holder == builder.GetID() ? Entity::InvalidID : holder;
    }
}

// Answers for the spot the builder has claimed; false, with the output unchanged, when it holds
// none.
bool ConstructionExt::GetConstructionSpotTransform(const Entity& builder,
                                                   Math::Matrix43f& out) const
{
    const auto held = std::find(m_spotBuilders.begin(), m_spotBuilders.end(), builder.GetID());
    return held != m_spotBuilders.end() &&
           GetSpotTransform(static_cast<size_t>(held - m_spotBuilders.begin()), out);
}

// An engineer can build a structure when their blueprints share at least one construction menu:
// {3, 7} and {7, 9} match through 7. An empty list on either side, or a missing extension bag,
// means no.
bool ConstructionExt::CanBlueprintBuild(const PropertyBagGroup* structure,
                                        const PropertyBagGroup* engineer)
{
    const BlueprintAccess& access = BlueprintAccess::Instance();
    if (!access.HasBag(structure, kConstructionBag) || !access.HasBag(engineer, "engineer_ext"))
    {
        return false;
    }
    const std::vector<int32_t> menus =
        access.GetIndexList(structure, kConstructionBag, "construction_menus");
    const std::vector<int32_t> known =
        access.GetIndexList(engineer, "engineer_ext", "construction_menus");
    return std::any_of(menus.begin(), menus.end(),
                       [&known](int32_t menu)
                       { return std::find(known.begin(), known.end(), menu) != known.end(); });
}

// Drives the build from the entity's events: killed refunds, placed sets the animator and carries
// out a waiting completion, execute adds and applies work.
void ConstructionExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    if (event.code == SimEvent::SE_Killed && HasConstructionLeft())
    {
        // The squad waiting inside dies with the unfinished structure. Members already dead are
        // skipped.
        if (Squad* squad = GetOnConstructionSquad())
        {
            for (Entity* member : GetSquadMembers(squad, false))
            {
                EntityController* controller = member->GetController();
                auto* health = controller != nullptr
                                   ? ExtensionCast<HealthExt*>(controller->QI(EXTID_Health))
                                   : nullptr;
                if (health != nullptr && member->HasEntityFlag(Entity::EF_Alive))
                {
                    health->Kill(0, nullptr, nullptr, false, false);
                }
            }
        }
        RefundUnfinished();
        return;
    }
    if (event.code == SimEvent::SE_Placed)
    {
        // Must come before the waiting completion below, which sets the done state; the other way
        // round a finished structure would show its building state.
        SetConstructionAnimatorState(false);
    }
    if (event.code == SimEvent::SE_Placed && m_completePending)
    {
        // Cleared before the call, because CompleteNow sets it again if the entity is still not
        // spawned.
        m_completePending = false;
        CompleteNow();
        return;
    }
    if (event.code != SimEvent::SE_Execute)
    {
        return;
    }
    if (m_selfConstruct)
    {
        // One unit per execute event, added before the apply step so that it counts in the same
        // tick. Builders' work goes into the same sum.
        AddConstruction(nullptr, 1.0f);
    }
    // A structure in its building state has the work applied there.
    if (GetController().IsStateActive(ESID_StructureBuilding) == nullptr)
    {
        ApplyConstruction();
    }
    // Also reached when the work was applied by the building state or there was none to do, so
    // execution does not keep running for nothing.
    if (!HasConstructionLeft())
    {
        m_selfConstruct = false;
        GetController().DisableExtensionExecute(EXTID_Construction);
    }
}

// Feeds the build state into the sync check, so that machines whose builds differ are noticed. A
// new member that affects the simulation belongs here as well as in the save.
void ConstructionExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: ConstructionExt");
    static const Dictionary::Key s_left = keyedCRCEntry::s_dictionary.GetKey("ConstructionLeft");
    static const Dictionary::Key s_apply =
        keyedCRCEntry::s_dictionary.GetKey("ConstructionToApply");
    static const Dictionary::Key s_enabled =
        keyedCRCEntry::s_dictionary.GetKey("ConstructionEnabled");
    static const Dictionary::Key s_self = keyedCRCEntry::s_dictionary.GetKey("SelfConstruct");
    static const Dictionary::Key s_impass =
        keyedCRCEntry::s_dictionary.GetKey("ImpassTypeFinalized");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    // The time left goes in as a whole number, bounded first so that the cast cannot overflow; the
    // pending work keeps its fraction.
    AddCRCValues(
        block, CRCField{s_left, static_cast<int32_t>(std::min(m_constructionLeft, 2.0e9f))},
        CRCField{s_apply, m_constructionToApply}, CRCField{s_enabled, m_constructionEnabled},
        CRCField{s_self, m_selfConstruct}, CRCField{s_impass, m_impassTypeFinalized});
    static const Dictionary::Key s_spot =
        keyedCRCEntry::s_dictionary.GetKey("ConstructionSpotEntity");
    // Free spots are skipped, and the holders go in by spot order.
    for (const uint32_t builder : m_spotBuilders)
    {
        if (builder != Entity::InvalidID)
        {
            AddCRCValue(block, s_spot, builder);
        }
    }
    PopCRCSection(block);
}

// The order of the writes is the format: LoadExt reads the same sequence. A new field goes at the
// end, with a higher chunk version.
void ConstructionExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("CNST", kChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteFloat(m_constructionLeft);
    out.WriteBool(m_impassTypeFinalized);
    out.WriteBool(m_constructionEnabled);
    out.WriteUInt32(m_tiedEntityID);
    out.WriteBool(m_selfConstruct);
    out.WriteFloat(m_constructionToApply);
    out.WriteBool(m_completePending);
    out.WriteUInt32(m_builderSquadID);
    out.WriteUInt32(m_onConstructionSquadID);
    // Both lists are saved because a save can fall between the adding of work and its application.
    // LoadExt reads them in this order, current before last.
    for (const std::vector<uint32_t>* builders : {&m_currentBuilders, &m_lastBuilders})
    {
        out.WriteUInt32(static_cast<uint32_t>(builders->size()));
        for (const uint32_t id : *builders)
        {
            out.WriteUInt32(id);
        }
    }
    out.WriteUInt32(static_cast<uint32_t>(m_spotBuilders.size()));
    for (const uint32_t id : m_spotBuilders)
    {
        out.WriteUInt32(id);
    }
    chunky.PopChunk();
}

// Reads everything into locals, checks it and only then changes the members, so damaged data does
// not leave a half-loaded build.
bool ConstructionExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    const uint32_t chunkVersion = chunky.ReadDataChunk("CNST", kChunkVersion).GetVersion();
    if (chunkVersion < 1 || chunkVersion > kChunkVersion)
    {
        chunky.PopChunk();
        return false;
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // From here each field is read only if the chunk's version has it. The version test must stand
    // before the read, or an older chunk would be read past its fields and all later values would
    // shift.
    const float left = in.ReadFloat();
    // Version 1 knew no pending impassability.
    const bool finalized = chunkVersion < 2 || in.ReadBool();
    // Version 2 knew neither the enabled flag nor the tie.
    const bool enabled = chunkVersion >= 3 && in.ReadBool();
    const uint32_t tied = chunkVersion >= 3 ? in.ReadUInt32() : Entity::InvalidID;
    // Version 3 knew no self-construction and no work waiting.
    const bool self = chunkVersion >= 4 && in.ReadBool();
    const float toApply = chunkVersion >= 4 ? in.ReadFloat() : 0.0f;
    // Version 4 knew neither the squads nor the builders.
    const bool completePending = chunkVersion >= 5 ? in.ReadBool() : m_completePending;
    const uint32_t builderSquad = chunkVersion >= 5 ? in.ReadUInt32() : Squad::InvalidID;
    const uint32_t onConstructionSquad = chunkVersion >= 5 ? in.ReadUInt32() : Squad::InvalidID;
    std::vector<uint32_t> builders[2];
    for (std::vector<uint32_t>& list : builders)
    {
        const uint32_t count = chunkVersion >= 5 ? chunky.ReadCount(4, "builders") : 0;
        if (count > kMaxSavedBuilders)
        {
            throw fs::Chunky::Exception("CNST: too many builders");
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            list.push_back(in.ReadUInt32());
        }
    }
    // Version 5 knew no spots: they start free. A count other than the blueprint's is garbage.
    std::vector<uint32_t> spots(m_spotBuilders.size(), Entity::InvalidID);
    if (chunkVersion >= 6)
    {
        const uint32_t count = chunky.ReadCount(4, "construction spots");
        // The expected count was set by the constructor from the markers; another count would tie
        // builders to the wrong places.
        if (count != spots.size())
        {
            throw fs::Chunky::Exception("CNST: construction spots of another blueprint");
        }
        for (uint32_t& id : spots)
        {
            id = in.ReadUInt32();
        }
    }
    chunky.PopChunk();
    // Work that is not finite, or an infinite time left (never finished), is damaged data.
    if (!std::isfinite(toApply) || std::isinf(left))
    {
        return false;
    }
    // Goes through the setter because NaN passes the check above: it becomes 0 here, as does a
    // negative value.
    SetConstructionLeft(left);
    SetImpassTypeFinalized(finalized);
    m_constructionEnabled = enabled;
    m_selfConstruct = self;
    // Negative pending work would hold back later work, so it starts from 0 instead.
    m_constructionToApply = std::max(toApply, 0.0f);
    m_completePending = completePending;
    m_builderSquadID = builderSquad;
    m_onConstructionSquadID = onConstructionSquad;
    m_currentBuilders = std::move(builders[0]);
    m_lastBuilders = std::move(builders[1]);
    m_spotBuilders = std::move(spots);
    // An unfinished build needs execute events to go on, so execution is switched on again here.
    if (m_constructionEnabled && HasConstructionLeft())
    {
        GetController().EnableExtensionExecute(EXTID_Construction);
    }
    // The point may be loaded after the structure: the id is resolved when it is asked for.
    m_tiedEntityID = tied;
    return true;
}

const ConstructionExt* GetEntityConstructionExt(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr
               ? ExtensionCast<const ConstructionExt*>(controller->QI(EXTID_Construction))
               : nullptr;
}

// Shares the const lookup; casting the result back is sound because the entity passed in is not
// const.
ConstructionExt* GetEntityConstructionExt(Entity& entity)
{
    return const_cast<ConstructionExt*>(
        GetEntityConstructionExt(static_cast<const Entity&>(entity)));
}

// True while time is left, even if construction is not enabled at the moment. An entity without
// the extension is never under construction.
bool IsEntityUnderConstruction(const Entity& entity)
{
    const ConstructionExt* construction = GetEntityConstructionExt(entity);
    return construction != nullptr && construction->HasConstructionLeft();
}

// True while the structure has not yet become a full obstacle. This can end before the build does,
// at the crushability threshold; an entity without the extension answers false.
bool IsEntityImpassPending(const Entity& entity)
{
    const ConstructionExt* construction = GetEntityConstructionExt(entity);
    return construction != nullptr && !construction->IsImpassTypeFinalized();
}
