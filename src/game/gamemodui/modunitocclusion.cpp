/*
 * Gives entities an occlusion role (environment, self, ally or enemy) and has their visuals play
 * the action that sets or removes it. World and player notifications arrive on the stepping
 * thread, where a role is chosen and queued by entity id under m_mutex. Update, on the main
 * thread, takes the queue and delivers it to the animator visuals, keeping roles whose visual does
 * not exist yet. Resume queues roles for the whole world, and Suspend takes them back and stops
 * the notifications from queuing.
 */
#include "game/gamemodui/modunitocclusion.h"

#include <algorithm>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/scopedcontrollogdisabler.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uikeys.h"
#include "game/gamemodui/uiworld.h"
#include "game/simvis/animatorvisual.h"

namespace
{
// The values of a blueprint's occlusionState that ChooseMode acts on; with any other, 0 for
// example, the entity gets no role.
constexpr int32_t kOccludeOthers = 1;
constexpr int32_t kCanBeOccluded = 2;

bool HasOwner(const Entity& entity)
{
    return entity.GetOwnerID() != Player::InvalidID;
}
}  // namespace

ModUnitOcclusion::ModUnitOcclusion(ModWorld& world, UIWorld& mirror)
    : m_world(world), m_mirror(mirror)
{
    m_world.AttachWorldEntityObserver(this);
    for (size_t i = 0; i < m_world.GetPlayerCount(); ++i)
    {
        if (auto* player = dynamic_cast<ModPlayer*>(m_world.GetPlayerAt(i)))
        {
            // Only players that accepted the observer are remembered, so the destructor detaches
            // exactly those.
            if (player->AttachObserver(this))
            {
                m_players.push_back(player);
            }
        }
    }
    // Entities that existed before the observers were attached get their role from this pass.
    // Resume returns at once unless the suspended flag is set.
    Resume();
}

ModUnitOcclusion::~ModUnitOcclusion()
{
    // Suspend still walks the world and delivers through the mirror, so both must outlive this
    // object.
    Suspend();
    m_world.DetachWorldEntityObserver(this);
    for (ModPlayer* player : m_players)
    {
        player->DetachObserver(this);
    }
}

// ---- notifications (stepping thread) ----

void ModUnitOcclusion::OnWorldEntityCreated(Entity& entity)
{
    // Only ownerless entities are handled here; owned ones come through the player notifications.
    if (!HasOwner(entity) && !IsSuspended())
    {
        UpdateUnitOcclusion(entity);
    }
}

void ModUnitOcclusion::OnWorldEntityDeleted(Entity& entity)
{
    if (!HasOwner(entity) && !IsSuspended())
    {
        RemoveUnitOcclusion(entity);
    }
}

void ModUnitOcclusion::OnPlayerNotify6(ModPlayer& /*player*/, Entity& entity)
{
    // The notifying player does not matter: the role follows from the entity's owner and the local
    // player.
    if (!IsSuspended())
    {
        UpdateUnitOcclusion(entity);
    }
}

void ModUnitOcclusion::OnPlayerNotify7(ModPlayer& /*player*/, Entity& entity)
{
    if (!IsSuspended())
    {
        RemoveUnitOcclusion(entity);
    }
}

// ---- decisions ----

bool ModUnitOcclusion::IsGarrisoned(const Entity& entity)
{
    const Squad* squad = GetEntitySquad(entity);
    const SquadHoldableExt* holdable = GetSquadHoldableExt(squad);
    const HoldExt* hold =
        holdable != nullptr ? GetEntityHoldExt(holdable->GetHoldEntity()) : nullptr;
    // Both tests are needed: a member of a held squad that is neither inside nor arriving keeps
    // its role. Dereferencing squad relies on no hold being found without one.
    return hold != nullptr && hold->IsSquadHeld(*squad) && hold->IsEntityInsideOrArriving(entity);
}

dca::Key ModUnitOcclusion::ChooseMode(const ModWorld& world, const Entity& entity,
                                      const ModPlayer* localPlayer)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const UIExtInfo* info = blueprint != nullptr ? QueryUIExtInfo(*blueprint) : nullptr;
    if (info == nullptr)
    {
        return dca::Key::INVALID;
    }
    const UIKeys& keys = GetUIKeys();
    // Tested before owner and local player, so scenery without an owner gets its role for an
    // observer too. An entity with state 2 gets none in either case.
    if (info->occlusionState == kOccludeOthers)
    {
        return keys.occlusionEnvironment;
    }
    if (info->occlusionState != kCanBeOccluded || !HasOwner(entity) || localPlayer == nullptr)
    {
        return dca::Key::INVALID;
    }
    if (entity.GetOwnerID() == localPlayer->GetID())
    {
        // The squad behaviour's control flag, which would show one's own units as allies, is
        // not kept by the simulation: one's own units are themselves.
        return keys.occlusionSelf;
    }
    switch (world.GetAlliance().GetRelationshipByID(localPlayer->GetID(), entity.GetOwnerID()))
    {
        case ModAlliance::R_ALLY:
            return keys.occlusionAlly;
        case ModAlliance::R_ENEMY:
            return keys.occlusionEnemy;
        default:
            return dca::Key::INVALID;
    }
}

void ModUnitOcclusion::UpdateUnitOcclusion(const Entity& entity)
{
    ScopedControlLogDisabler quiet;
    if (IsGarrisoned(entity))
    {
        RemoveUnitOcclusion(entity);
    }
    else
    {
        ApplyUnitOcclusion(entity);
    }
}

void ModUnitOcclusion::ApplyUnitOcclusion(const Entity& entity)
{
    ScopedControlLogDisabler quiet;
    const dca::Key mode = ChooseMode(m_world, entity, GetLocalPlayer());
    // Without a valid mode nothing is queued, so a change already pending for the entity stays. An
    // invalid key in the queue would mean removal.
    if (mode.IsValid())
    {
        Queue(entity.GetID(), mode);
    }
}

void ModUnitOcclusion::RemoveUnitOcclusion(const Entity& entity)
{
    ScopedControlLogDisabler quiet;
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const bool structure = blueprint != nullptr && QueryStructureExtInfo(*blueprint) != nullptr;
    // A living, spawned structure keeps its role, whether the removal comes from a notification, a
    // garrison check or Suspend.
    if (structure && entity.IsAliveAndSpawned())
    {
        return;
    }
    Queue(entity.GetID(), dca::Key::INVALID);
}

void ModUnitOcclusion::Queue(uint32_t entityID, dca::Key mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // One entry per entity, the last one winning: an enemy role followed by a removal before the
    // next Update delivers only the removal.
    m_pending.insert_or_assign(entityID, Change{mode});
}

size_t ModUnitOcclusion::GetPendingCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending.size();
}

const ModPlayer* ModUnitOcclusion::GetLocalPlayer() const
{
    // Asked for at each decision; roles already queued or delivered are not chosen again when the
    // local player changes.
    return dynamic_cast<const ModPlayer*>(m_mirror.GetSync().GetLocalPlayer());
}

// ---- the visuals (main thread) ----

AnimatorVisual* ModUnitOcclusion::FindAnimatorVisual(UIWorld& mirror, uint32_t entityID)
{
    Visual* visual = nullptr;
    if (const UIEntity* entity = mirror.FindUIEntity(entityID))
    {
        if (const UIAnimator* animator = entity->GetAnimator())
        {
            visual = animator->GetVisual();
        }
    }
    if (visual == nullptr)
    {
        // Registered, not yet taken by its entity's record.
        visual = mirror.GetLookup().FindRegisteredVisual(entityID);
    }
    // A visual of another kind counts as none, so Deliver fails and a role for it keeps waiting.
    return visual != nullptr && visual->IsAnimatorVisual() ? static_cast<AnimatorVisual*>(visual)
                                                           : nullptr;
}

bool ModUnitOcclusion::Deliver(uint32_t entityID, const Change& change) const
{
    AnimatorVisual* visual = FindAnimatorVisual(m_mirror, entityID);
    if (visual == nullptr)
    {
        return false;
    }
    const UIKeys& keys = GetUIKeys();
    if (change.mode.IsValid())
    {
        // Set before the action starts, so that the mode is in the context when the action runs.
        visual->GetDCAContext().SetVariable(keys.occlusionMode, change.mode);
        visual->StartAction(keys.setUnitOcclusion, 0.0f, true, 0, Dictionary::Key::INVALID,
                            nullptr);
    }
    else
    {
        visual->StartAction(keys.removeUnitOcclusion, 0.0f, true, 0, Dictionary::Key::INVALID,
                            nullptr);
    }
    visual->RefreshPendingWork();
    return true;
}

void ModUnitOcclusion::Update()
{
    std::map<uint32_t, Change> changes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Swapping keeps the lock short: the stepping thread can queue while the visuals are
        // worked on.
        changes.swap(m_pending);
    }
    std::map<uint32_t, Change> waiting;
    for (const auto& [id, change] : changes)
    {
        // A removal without a visual has nothing to take away; a role waits for the visual.
        if (!Deliver(id, change) && change.mode.IsValid())
        {
            // Tried again at each Update until the visual appears or a later change for the same
            // id replaces it.
            waiting.emplace(id, change);
        }
    }
    if (!waiting.empty())
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A change queued meanwhile is newer and stays.
        m_pending.merge(waiting);
    }
}

// ---- suspend and resume ----

void ModUnitOcclusion::Resume()
{
    if (!IsSuspended())
    {
        return;
    }
    // Only the notification handlers check the suspended flag, so this pass can queue while it is
    // still set.
    for (const Entity* entity : m_world.GetEntitiesInIdOrder())
    {
        UpdateUnitOcclusion(*entity);
    }
    m_suspended.store(false);
}

void ModUnitOcclusion::Suspend()
{
    if (IsSuspended())
    {
        return;
    }
    // Set first, so that notifications arriving from here on queue no new roles behind the
    // removals.
    m_suspended.store(true);
    {
        // The inner scope frees the mutex before the pass below, since Queue and Update lock it
        // again and std::mutex is not recursive.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.clear();
    }
    for (const Entity* entity : m_world.GetEntitiesInIdOrder())
    {
        RemoveUnitOcclusion(*entity);
    }
    // Delivers the removals now instead of at the next frame; those without a visual are dropped.
    Update();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Drops what a notification already past its flag check may have queued in the meantime.
    m_pending.clear();
}
