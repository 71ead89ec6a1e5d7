/*
 * Keeps an entity's standing within its squad: element number, leader flags, preferred formation
 * spot and a small random drift. Each step UpdateFormationDrift moves the drift on within the
 * formation's cap, and UpdateRoleAnimation tells the animator when the leader role has changed.
 * Element changes, removal, death and destruction are passed to the entity's observers, while
 * death and weapon changes also reach the squad's formation extension. The same set of fields goes
 * into the sync token and the save chunk, so a new field has to be added to both and to LoadExt.
 */
#include "game/gamemod/simulation/extensions/elementext.h"

#include <cmath>
#include <utility>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorvariablekeys.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/movementqueries.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr uint32_t kRoleSergeant = 1;
constexpr uint32_t kRoleSoldier = 2;
}  // namespace

// The forced-leader flag comes from the blueprint alone and is false without one. The observer
// attached here is detached in the destructor.
ElementExt::ElementExt(EntityController& controller)
    : EntityExtension(controller, EXTF_ExecuteAtStart)
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    m_forcedLeader = blueprint != nullptr && QueryLeaderExtInfo(*blueprint) != nullptr;
    controller.AttachModObserver(this, ModEvent_EntityWeaponChange);
}

template <typename Fn>
void ElementExt::NotifyObservers(Fn&& fn)
{
    if (m_observers.ObserverCount() > 0)
    {
        m_observers.Notify(std::forward<Fn>(fn));
    }
}

// Observers get their last notice here, while the entity can still be passed to them by reference.
ElementExt::~ElementExt()
{
    GetController().DetachModObserver(this);
    NotifyObservers([this](IEntityObserver& observer) { observer.EntityDestroy(GetEntity()); });
}

std::unique_ptr<Extension> ElementExt::Make(EntityController& controller,
                                            const EntityExtensionEntry&)
{
    return std::make_unique<ElementExt>(controller);
}

ElementExt* ElementExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<ElementExt*>(controller->QI(EXTID_Element))
                                 : nullptr;
}

int32_t ElementExt::GetExtensionID() const
{
    return EXTID_Element;
}

// Setting the same number again is silent. The field is written before the notice, so on a change
// from 2 to 5 the observers are handed 2 and already find 5 in the extension.
void ElementExt::SetElementID(const Entity& entity, int32_t element)
{
    ElementExt* ext = Of(entity);
    if (ext == nullptr || ext->m_elementID == element)
    {
        return;
    }
    const int32_t old = ext->m_elementID;
    ext->m_elementID = element;
    ext->NotifyElementChange(old);
}

void ElementExt::NotifyElementChange(int32_t oldElement)
{
    Entity& observed = GetEntity();
    NotifyObservers([&observed, oldElement](IEntityObserver& observer)
                    { observer.EntityElementChange(observed, oldElement); });
}

// The flag passed on names what has changed: spawned on removal, alive on death. On death the
// observers hear of it before the squad's formation does.
void ElementExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    if (event.code == SimEvent::SE_Execute)
    {
        UpdateFormationDrift();
        UpdateRoleAnimation();
    }
    else if (event.code == SimEvent::SE_Removed)
    {
        NotifyObservers([this](IEntityObserver& observer)
                        { observer.EntityFlagChange(GetEntity(), Entity::EF_Spawned); });
    }
    else if (event.code == SimEvent::SE_Killed)
    {
        NotifyObservers([this](IEntityObserver& observer)
                        { observer.EntityFlagChange(GetEntity(), Entity::EF_Alive); });
        const Squad* squad = GetEntitySquad(GetEntity());
        if (SquadFormationExt* formation =
                squad != nullptr ? SquadFormationExt::OfSquad(squad) : nullptr)
        {
            formation->OnMemberKilled(GetEntity());
        }
    }
}

// Only marks the formation for recalculation; nothing is computed here, and an entity without a
// squad or formation ignores the event.
void ElementExt::OnModEvent(const ModEvent& event)
{
    const Squad* squad = GetEntitySquad(GetEntity());
    SquadFormationExt* formation = squad != nullptr ? SquadFormationExt::OfSquad(squad) : nullptr;
    if (event.kind == ModEvent_EntityWeaponChange && formation != nullptr)
    {
        formation->SetNeedsRecalc();
    }
}

void ElementExt::UpdateFormationDrift()
{
    const Squad* squad = GetEntitySquad(GetEntity());
    const SquadFormationExt* formationExt =
        squad != nullptr ? SquadFormationExt::OfSquad(squad) : nullptr;
    const FormationBag* formation =
        formationExt != nullptr ? formationExt->GetFormation() : nullptr;
    // The leader has no drift, and neither has an entity without a formation. Resetting to zero
    // keeps an old offset from coming back when the entity later follows again.
    if (m_squadLeader || formation == nullptr || g_World == nullptr)
    {
        m_drift = {0.0f, 0.0f};
        return;
    }
    // This test also protects the scaling below: a negative cap would have a positive square, and
    // the factor would then turn the drift around.
    const float cap = formation->followerDriftCap;
    if (cap <= 0.0f)
    {
        m_drift = {0.0f, 0.0f};
        return;
    }
    // A random walk: each step adds a move of at most followerDriftRate in a random direction. The
    // drift is part of the sync token, so both draws and their order must be the same on every
    // machine.
    const float angle = g_World->GetRandRange(0.0f, kTwoPi, FourLetterID("RDAN"));
    const float length =
        g_World->GetRandRange(0.0f, formation->followerDriftRate, FourLetterID("RDRD"));
    m_drift.x += length * Numbrel::Sin(angle);
    m_drift.y += length * Numbrel::Cos(angle);
    const float lengthSqr = m_drift.x * m_drift.x + m_drift.y * m_drift.y;
    // Comparing squares needs no root while the drift is inside the cap, and rules out a division
    // by zero. A drift of (3, 4) with a cap of 2.5 has 25 against 6.25, so the factor is 0.5 and
    // the result (1.5, 2).
    if (lengthSqr > cap * cap)
    {
        const float factor = cap / std::sqrt(lengthSqr);
        m_drift = {m_drift.x * factor, m_drift.y * factor};
    }
}

void ElementExt::UpdateRoleAnimation()
{
    const uint32_t role = m_squadLeader ? kRoleSergeant : kRoleSoldier;
    // The last role sent is remembered, so the animator gets a state only when the role changes
    // and not on each step.
    if (m_roleAnimState == role)
    {
        return;
    }
    const AnimatorVariableKeys& keys = AnimatorVariableKeys::Get();
    AnimatorDispatch::Instance().SetState(GetEntity().GetID(), keys.soldierRole,
                                          keys.soldierRoles[role == kRoleSergeant ? 1 : 0], 0.0f);
    m_roleAnimState = role;
}

void ElementExt::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_run{"ExtensionID",
                              "Type: ElementExt",
                              "ElementID",
                              "IsElementLeader",
                              "IsSquadLeader",
                              "FormationDrift.x",
                              "FormationDrift.y",
                              "IsForcedLeader",
                              "AnimState",
                              "preferredFormationSpot",
                              "preferredFormationSpotSpeedMultiplier",
                              ""};
    // Names and values pair up by position, so an added or moved value needs its name at the same
    // place in the list above.
    s_run.Add(block, GetTokenID(), CRCOpen{}, m_elementID, m_elementLeader, m_squadLeader,
              m_drift.x, m_drift.y, m_forcedLeader, m_roleAnimState, m_preferredSpot,
              m_spotSpeedMultiplier, CRCClose{});
}

// The order and types must match the reads in LoadExt exactly, as the values are stored without
// names.
void ElementExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("ELMX", 1);
    auto& out = chunky.GetAdapter();
    out.WriteInt32(m_elementID);
    out.WriteBool(m_elementLeader);
    out.WriteBool(m_squadLeader);
    out.WriteFloat(m_drift.x);
    out.WriteFloat(m_drift.y);
    out.WriteBool(m_forcedLeader);
    out.WriteUInt32(m_roleAnimState);
    out.WriteInt32(m_preferredSpot);
    out.WriteFloat(m_spotSpeedMultiplier);
    chunky.PopChunk();
}

bool ElementExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    chunky.ReadDataChunk("ELMX", 1);
    auto& in = chunky.GetAdapter();
    // All values are read into locals first, so data that fails the test below leaves this class's
    // own fields untouched.
    const int32_t element = in.ReadInt32();
    const bool elementLeader = in.ReadBool();
    const bool squadLeader = in.ReadBool();
    const float driftX = in.ReadFloat();
    const float driftY = in.ReadFloat();
    const bool forced = in.ReadBool();
    const uint32_t anim = in.ReadUInt32();
    const int32_t spot = in.ReadInt32();
    const float multiplier = in.ReadFloat();
    chunky.PopChunk();
    // A NaN drift would slip past the cap, as its comparison is false, and stay in the sum. Role
    // values 0 to 2 pass and 3 fails, so a new role needs this limit raised; -1 is the lowest spot
    // accepted.
    if (!std::isfinite(driftX) || !std::isfinite(driftY) || !std::isfinite(multiplier) ||
        anim > kRoleSoldier || spot < -1)
    {
        return false;
    }
    m_elementID = element;
    m_elementLeader = elementLeader;
    m_squadLeader = squadLeader;
    m_drift = {driftX, driftY};
    m_forcedLeader = forced;
    m_roleAnimState = anim;
    m_preferredSpot = spot;
    m_spotSpeedMultiplier = multiplier;
    return true;
}
