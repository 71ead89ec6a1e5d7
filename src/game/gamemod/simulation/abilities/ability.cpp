/*
 * Runs one use of an ability from payment to its last end action. Make picks the concrete kind
 * from the bag, Activate charges the costs and hands over to DoActivate, and Start reserves
 * population and puts the start actions into m_updater. Update then checks the target and the
 * sustain requirements and steps those actions, and Stop refunds, clears them and runs the end
 * actions. m_abilityState goes from kRunning to kEnding while end actions last, then to kStopped.
 * Stops asked for during an update wait for its end, and Retire finishes the use by returning
 * leftover reservations.
 */
#include "game/gamemod/simulation/abilities/ability.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityevent.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/abilities/alwaysonability.h"
#include "game/gamemod/simulation/abilities/timedability.h"
#include "game/gamemod/simulation/abilities/toggledability.h"
#include "game/gamemod/simulation/actions/functional/value.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
constexpr uint32_t kActionFlags = 3;

// Adds up the kinds so that one comparison tells whether there is anything to pay: 30 of one kind
// and 20 of another give 50.
float Sum(const ResourceAmount& amount)
{
    float sum = 0.0f;
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        sum += amount[kind];
    }
    return sum;
}

// Stays unset when the owner has no entity, squad or player to offer; Stop relies on this to skip
// the end actions of an owner that is gone.
Target OwnerTarget(const ConstOwnerPointer& owner)
{
    Target target;
    if (const Entity* entity = owner.GetEntity())
    {
        target.SetEntity(*entity);
    }
    else if (const Squad* squad = owner.GetSquad())
    {
        target.SetSquad(*squad);
    }
    else if (const Player* player = owner.GetPlayer())
    {
        target.SetPlayer(*player);
    }
    return target;
}

// The numbered variables of a use on several targets: "_target%d" for each leading set target
// and, with directions, "_direction%d" for each leading set direction; none for fewer than two
// targets.
FunctionalActions::ContextMapPtr MakeTargetVariables(const AbilityTargets& targets,
                                                     const AbilityTargets* directions)
{
    // Counting ends at the first unset target, so a gap hides what follows: A, B, unset, C counts
    // 2 and yields _target0 and _target1 only.
    size_t count = 0;
    while (count < targets.size() && targets[count].IsSet())
    {
        ++count;
    }
    // A single target needs no numbered variable, as the context already carries targets[0]
    // itself.
    if (count < 2)
    {
        return nullptr;
    }
    auto variables = std::make_shared<FunctionalActions::ContextMap>();
    Dictionary& dictionary = Dictionary::Instance();
    for (size_t index = 0; index < count; ++index)
    {
        const std::string name = "_target" + std::to_string(index);
        (*variables)[dictionary.GetKey(name.c_str())] =
            FunctionalActions::MakeValue(targets[index]);
    }
    // Directions are counted on their own, so there may be fewer of them than targets. The bounds
    // test comes before the element is read.
    for (size_t index = 0;
         directions != nullptr && index < directions->size() && (*directions)[index].IsSet();
         ++index)
    {
        const std::string name = "_direction" + std::to_string(index);
        (*variables)[dictionary.GetKey(name.c_str())] =
            FunctionalActions::MakeValue((*directions)[index]);
    }
    return variables;
}

// Height is left out: points 3 apart in x, 10 in y and 4 in z give 9 + 16 = 25. The result is
// squared, so compare it with a squared range.
float SquaredGroundDistance(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}
}  // namespace

// Marks the use whose actions run while it lives (the one before it again afterwards): the
// squads those actions spawn take back that use's reservations.
class Ability::RunningUse
{
public:
    // Uses can nest when the actions of one start another. Each object remembers the use before it
    // and the destructor puts that back, so these must be plain locals that end in reverse order.
    explicit RunningUse(Ability& use) : m_previous(s_current) { s_current = &use; }
    ~RunningUse() { s_current = m_previous; }
    RunningUse(const RunningUse&) = delete;
    RunningUse& operator=(const RunningUse&) = delete;
    static Ability* Current() { return s_current; }

private:
    // Each thread steps its own world.
    static thread_local Ability* s_current;
    Ability* m_previous;
};

thread_local Ability* Ability::RunningUse::s_current = nullptr;

// The context's second target is the first direction when directions are given, otherwise the
// second target. Without a player the payer stays an empty owner pointer, and GetPlayer then
// yields null, which the cost and reservation code tests for.
Ability::Ability(const PropertyBagGroup& blueprint, const AbilityBag& bag,
                 const OwnerWithPlayer& owner, const AbilityTargets& targets,
                 const AbilityTargets* directions, bool skipCost)
    : m_blueprint(blueprint),
      m_bag(bag),
      m_owner(owner.owner),
      m_payer(owner.player != nullptr ? ConstOwnerPointer(owner.player) : ConstOwnerPointer()),
      m_targets(targets),
      m_context(&blueprint, targets[0], directions != nullptr ? (*directions)[0] : targets[1]),
      m_skipCost(skipCost),
      m_hasDirection(directions != nullptr)
{
    // Without directions m_directions keeps its default elements, which GetSyncToken still walks;
    // m_hasDirection records the difference.
    if (directions != nullptr)
    {
        m_directions = *directions;
    }
    // Done in the body because the variables are built from both lists; with fewer than two
    // targets the environment is set to null.
    m_context.SetEnvironment(MakeTargetVariables(targets, directions));
}

Ability::~Ability() = default;

// Only builds the object; nothing is paid or started yet. The result is null when the blueprint
// has no ability bag or its activation is none of the cases below, so callers must test it.
std::unique_ptr<Ability> Ability::Make(const PropertyBagGroup& blueprint,
                                       const OwnerWithPlayer& owner, const AbilityTargets& targets,
                                       const AbilityTargets* directions, bool skipCost)
{
    const AbilityBag* bag = RequireAbilityBag(blueprint);
    if (bag == nullptr)
    {
        return nullptr;
    }
    switch (bag->activation)
    {
        case AbilityBag::AA_AlwaysOn:
            return std::make_unique<AlwaysOnAbility>(blueprint, *bag, owner, targets, directions,
                                                     skipCost);
        case AbilityBag::AA_Toggled:
            return std::make_unique<ToggledAbility>(blueprint, *bag, owner, targets, directions,
                                                    skipCost);
        // Timed and targeted abilities share one class, so a change to TimedAbility reaches both.
        case AbilityBag::AA_Timed:
        case AbilityBag::AA_Targeted:
            return std::make_unique<TimedAbility>(blueprint, *bag, owner, targets, directions,
                                                  skipCost);
        default:
            return nullptr;
    }
}

// Makes and activates in one step. The costs are already taken when the caller receives the
// object, and a null result has cost nothing.
std::unique_ptr<Ability> Ability::CreateAbility(const PropertyBagGroup& blueprint,
                                                const OwnerWithPlayer& owner,
                                                const AbilityTargets& targets,
                                                const AbilityTargets* directions, bool skipCost)
{
    std::unique_ptr<Ability> made = Make(blueprint, owner, targets, directions, skipCost);
    if (made != nullptr)
    {
        made->Activate();
    }
    return made;
}

const Player* Ability::GetPlayer() const
{
    return m_payer.GetPlayer();
}

// Worked out anew at each call and not stored: Activate and Refund each ask for the amount at
// their own moment.
ResourceAmount Ability::GetCost() const
{
    return m_bag.GetCostForOwner(m_blueprint.GetID(), m_owner);
}

void Ability::Activate()
{
    // Activating again while actions still run charges nothing and does not reveal the caster; the
    // event and DoActivate below still follow.
    if (!AreActionsRunning())
    {
        const ResourceAmount cost = GetCost();
        const Player* player = GetPlayer();
        if (!m_skipCost && Sum(cost) > 0.0f && player != nullptr)
        {
            // There is no separate call for spending: the cost is subtracted from an empty amount,
            // so a price of 30 is added as -30.
            ModMatchRules::Instance().AddResources(player->GetID(), ResourceAmount{} - cost);
        }
        ApplyEnergyCost(0);
        ApplyLimitBreakCost(0);
        RevealCaster();
    }
    // The activation event goes out just for abilities marked isGlobalMP and for those a player
    // owns directly, and before DoActivate, so listeners hear of the activation ahead of its
    // effects.
    if (m_bag.isGlobalMP || m_owner.GetKind() == OwnerPointer::OP_Player)
    {
        SendEvent(AbilityEvent::kActivated, false);
    }
    DoActivate();
}

void Ability::Start()
{
    // Must exist before the action lists are added: ReleaseRunningUseReservation finds this use
    // through it when a start action spawns a squad.
    const RunningUse running(*this);
    if (AreActionsRunning())
    {
        // A restart first ends the earlier run, without a refund but with its end actions, so that
        // two sets of start actions do not overlap.
        Stop(false, false);
    }
    // Reserved ahead of the actions, since the squads they spawn look for these reservations and
    // take them back.
    ReservePopulation();
    // The group handle is kept so that AreTargetStartActionsRunning can ask about these actions
    // apart from the owner's own.
    m_handleTargetStartActions = m_updater.AddActionList(m_bag.startTargetActions, m_owner,
                                                         m_targets[0], m_context, kActionFlags);
    // The owner's target (a squad's takes its position) only for a list that runs something.
    m_updater.AddActionList(m_bag.startSelfActions, m_owner,
                            m_bag.startSelfActions.empty() ? Target() : OwnerTarget(m_owner),
                            m_context, kActionFlags);
    SetMunitionOverride(true);
    // Set before the event is sent, so a listener that looks at the ability finds it running.
    m_abilityState = kRunning;
    SendEvent(GameEventSys::GE_AbilityExecuted, false);
}

// Acts only on a running ability, so a second call, or one while end actions play, does nothing.
// With refund set the costs may be given back, depending on the bag; silent leaves out the end
// actions but not the event.
void Ability::Stop(bool refund, bool silent)
{
    if (m_abilityState != kRunning)
    {
        return;
    }
    // Clearing m_updater while it is stepping its actions would pull the lists away beneath it.
    // The request is noted instead and Update carries it out last; if several arrive, the last
    // one's refund flag counts.
    if (m_inUpdate)
    {
        m_deferredStop = true;
        m_deferredRefund = refund;
        return;
    }
    const RunningUse running(*this);
    SendEvent(AbilityEvent::kEnded, refund);
    // Decided before m_updater is cleared, because the decision asks the actions that are still
    // running. With none left there is no refund, even when one was requested.
    if (refund && AreActionsRunning())
    {
        // A refundability of 1 refunds in any case, 0 leaves it to the running actions, and other
        // values give nothing back.
        bool refunds = m_bag.refundability == 1;
        if (m_bag.refundability == 0)
        {
            // The running actions decide: at least one allows it and none refuses.
            refunds = m_updater.GetEffectState() == 0;
        }
        if (refunds)
        {
            Refund();
        }
    }
    // Receives the caller's request, not the outcome: the flag can be true although the bag
    // refused the refund.
    OnStop(refund);
    SetMunitionOverride(false);
    // The start actions go before the end actions are added, so whatever runs in m_updater
    // afterwards belongs to the ending and decides the state at the bottom.
    m_updater.Clear();
    if (!silent)
    {
        // Only an owner that is still there runs its end actions.
        if (const Target self = OwnerTarget(m_owner); self.IsSet())
        {
            // The state is still kRunning here, so an end action that stops this ability would
            // enter Stop again and repeat the ending. With the flag up such a call is only noted,
            // and when Update takes it up the state is no longer kRunning.
            m_inUpdate = true;
            m_updater.AddActionList(m_bag.endSelfActions, m_owner, self, m_context, kActionFlags);
            m_inUpdate = false;
        }
        if (m_targets[0].IsSet())
        {
            // These run outside m_updater, so they do not hold the ability in kEnding; only the
            // owner's end actions can.
            ExecuteActionList(m_context, m_bag.endTargetActions, m_owner, m_targets[0],
                              kActionFlags);
        }
    }
    // End actions that take time keep the ability in kEnding, and Update moves it to kStopped once
    // they run out.
    m_abilityState = AreActionsRunning() ? kEnding : kStopped;
}

// Asks the start actions on the target which squads they would spawn and reserves room for each
// with the match rules. A blueprint gathered twice is reserved twice and listed twice, so each
// spawned squad can take back one.
void Ability::ReservePopulation()
{
    const Player* player = GetPlayer();
    // Without a paying player there is no one to reserve for, and an owner that no longer resolves
    // to an entity, squad or player starts nothing worth reserving.
    if (player == nullptr || (m_owner.GetEntity() == nullptr && m_owner.GetSquad() == nullptr &&
                              m_owner.GetPlayer() == nullptr))
    {
        return;
    }
    ActionSpawnQuery spawned;
    GatherAllFromActionList(m_bag.startTargetActions, m_owner, AQ_Population, &spawned);
    for (const PropertyBagGroup* blueprint : spawned.blueprints)
    {
        if (blueprint != nullptr && blueprint->GetType() == BGT_Squad)
        {
            ModMatchRules::Instance().ReserveSquad(player->GetID(), *blueprint);
            m_reservedSquads.push_back(blueprint);
        }
    }
}

// Gives back what no spawned squad has claimed. The list is emptied even without a player, so a
// second call releases nothing twice.
void Ability::ReleasePopulation()
{
    const Player* player = GetPlayer();
    if (player != nullptr)
    {
        for (const PropertyBagGroup* blueprint : m_reservedSquads)
        {
            ModMatchRules::Instance().ReleaseSquadReservation(player->GetID(), *blueprint);
        }
    }
    m_reservedSquads.clear();
}

// Gives back one reservation of the use whose actions are running on this thread. False means
// there was none to give back: no use is running, it holds no such blueprint, or the match rules
// or a missing player refused.
bool Ability::ReleaseRunningUseReservation(const PropertyBagGroup& squadBlueprint)
{
    Ability* use = RunningUse::Current();
    if (use == nullptr)
    {
        return false;
    }
    std::vector<const PropertyBagGroup*>& reserved = use->m_reservedSquads;
    // Blueprints are compared by address, and one match is removed: with the same squad listed
    // twice, the first spawn leaves one entry for the second.
    const auto found = std::find(reserved.begin(), reserved.end(), &squadBlueprint);
    if (found == reserved.end())
    {
        return false;
    }
    reserved.erase(found);
    const Player* player = use->GetPlayer();
    return player != nullptr &&
           ModMatchRules::Instance().ReleaseSquadReservation(player->GetID(), squadBlueprint);
}

// The reverse of the payment in Activate: resources are added as they are and the two cost helpers
// run in mode 1, which gives back. OnRefund is called even if there was nothing to return.
void Ability::Refund()
{
    const ResourceAmount cost = GetCost();
    const Player* player = GetPlayer();
    const float energy = m_bag.GetEnergyCostForSquad(GetOwnerSquad(m_owner));
    if (!m_skipCost && (Sum(cost) > 0.0f || energy > 0.0f))
    {
        if (player != nullptr)
        {
            ModMatchRules::Instance().AddResources(player->GetID(), cost);
        }
        ApplyEnergyCost(1);
        ApplyLimitBreakCost(1);
    }
    OnRefund();
}

// One step of the ability, in a fixed order: stop if the target or a requirement is lost, call
// OnUpdate, step the actions, then carry out a stop that was asked for meanwhile.
void Ability::Update()
{
    if (m_abilityState == kRunning)
    {
        if (!m_targets[0].IsSet())
        {
            // m_inUpdate is not yet set here, so this stop takes effect at once, and end actions
            // it leaves running get their first step further down in the same call. A refund is
            // requested only if the status is kActive.
            Stop(GetStatus() == AbilityContainer::kActive, false);
        }
        else if (!m_bag.requirementsToSustain.empty() ||
                 !m_bag.requirementsOnTargetToSustain.empty())
        {
            bool met = CheckPrerequisiteListForOwner(m_bag.requirementsToSustain, &m_blueprint,
                                                     m_owner, Prerequisite::kReasonUsage);
            const Target& first = m_targets[0];
            // The target's own requirements are checked just for entities and squads, and only
            // once the owner's are met; with a target of another kind, the owner's list alone
            // decides.
            if (met &&
                (first.GetKind() == Target::TK_Entity || first.GetKind() == Target::TK_Squad))
            {
                const ConstOwnerPointer target = first.GetEntity() != nullptr
                                                     ? ConstOwnerPointer(first.GetEntity())
                                                     : ConstOwnerPointer(first.GetSquad());
                met =
                    CheckPrerequisiteListForOwner(m_bag.requirementsOnTargetToSustain, &m_blueprint,
                                                  target, Prerequisite::kReasonUsage);
            }
            if (!met)
            {
                Stop(GetStatus() == AbilityContainer::kActive, false);
            }
        }
    }
    // Raised before OnUpdate, so a stop from there waits just like one from the actions
    // themselves.
    m_inUpdate = true;
    OnUpdate();
    if (AreActionsRunning())
    {
        const RunningUse running(*this);
        m_updater.Update();
        // Lowered before the checks below, or the Stop for a finished ability would be put off
        // instead of done now.
        m_inUpdate = false;
        if (!AreActionsRunning())
        {
            // Running out of actions in this step is the normal end: a running ability stops
            // without a refund and plays its end actions, while one already ending is finished.
            if (m_abilityState == kRunning)
            {
                Stop(false, false);
            }
            else if (m_abilityState == kEnding)
            {
                m_abilityState = kStopped;
            }
        }
    }
    m_inUpdate = false;
    if (m_deferredStop)
    {
        // Reset first, so the request is carried out once. If the ability has already ended by
        // itself in this step, Stop sees the state and returns.
        m_deferredStop = false;
        Stop(m_deferredRefund, false);
    }
}

// Repeats the general usability check for this use's owner and payer, carrying over its exemption
// from costs; the grounds for a refusal are gathered in reasons.
bool Ability::CanUse(UseReasonList& reasons) const
{
    return CheckUsable(OwnerWithPlayer{m_owner, GetPlayer()}, &m_blueprint, m_skipCost, m_skipCost,
                       reasons);
}

// Mode 0 takes the energy, any other value gives it back: a cost of 50 is added as -50 or as 50.
// Owners without a squad, or whose squad has no living member, are passed over in both directions.
void Ability::ApplyEnergyCost(int32_t mode) const
{
    Squad* squad = GetOwnerSquad(m_owner);
    if (squad == nullptr || !IsAnySquadMemberAlive(squad))
    {
        return;
    }
    const float cost = m_bag.GetEnergyCostForSquad(squad);
    if (cost > 0.0f)
    {
        if (SquadEnergyExt* energy = FindSquadEnergyExt(squad))
        {
            energy->AddEnergy(mode == 0 ? -cost : cost);
        }
    }
}

// Uses the same modes as the energy cost. A positive cost with no squad ability extension to
// charge is reported as a blueprint error, and the ability goes on without paying it.
void Ability::ApplyLimitBreakCost(int32_t mode) const
{
    if (m_bag.limitBreakPointsCost <= 0.0f)
    {
        return;
    }
    SquadAbilityExt* abilities = FindSquadAbilityExt(GetOwnerSquad(m_owner));
    if (abilities == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              m_blueprint.GetFilename().c_str(),
                              "Should not be able to use an ability that has a limit break "
                              "points cost when you are not casting from a squad or an entity "
                              "within a squad (and that squad needs to have an ability "
                              "extension");
        return;
    }
    abilities->AddLimitBreakPoints(mode == 0 ? -m_bag.limitBreakPointsCost
                                             : m_bag.limitBreakPointsCost);
}

void Ability::RevealCaster() const
{
    // An empty list means the caster is revealed at each paid activation. With requirements, an
    // owner that fails them stays hidden.
    if (!m_bag.requirementsToReveal.empty() &&
        !CheckPrerequisiteListForOwner(m_bag.requirementsToReveal, &m_blueprint, m_owner,
                                       Prerequisite::kReasonUsage))
    {
        return;
    }
    // A squad is revealed as a whole, a lone entity through its own extension if it has one; a
    // player as owner has nothing to reveal.
    if (const Squad* squad = m_owner.GetSquad())
    {
        CamouflageExt::RevealSquad(*squad);
    }
    else if (const Entity* entity = m_owner.GetEntity())
    {
        EntityController* controller = entity->GetController();
        if (auto* camouflage = controller != nullptr
                                   ? ExtensionCast<CamouflageExt*>(controller->QI(EXTID_Camouflage))
                                   : nullptr)
        {
            camouflage->Reveal(false);
        }
    }
}

void Ability::SetMunitionOverride(bool set) const
{
    const dca::Key key = m_bag.incomingMunitionTypeOverride;
    // Without an override in the bag both setting and clearing do nothing, so this ability does
    // not wipe an override that another one has put on the same entities.
    if (key == dca::Key::INVALID)
    {
        return;
    }
    const auto give = [&](const Entity* entity)
    {
        const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
        if (auto* abilities = controller != nullptr
                                  ? ExtensionCast<AbilityExt*>(controller->QI(EXTID_Ability))
                                  : nullptr)
        {
            // Clearing writes INVALID; the previous key is not remembered or restored.
            abilities->SetMunitionOverride(set ? key : dca::Key::INVALID);
        }
    };
    if (const Squad* squad = m_owner.GetSquad())
    {
        for (uint32_t id : squad->GetMemberIDs())
        {
            // A member that no longer resolves to an entity arrives as null, which give skips.
            give(g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr);
        }
    }
    else
    {
        // For an owner that is a player this is null too, so nothing is set.
        give(m_owner.GetEntity());
    }
}

bool Ability::AreTargetStartActionsRunning() const
{
    // A handle of -1 stands for no action group, so the updater is not asked about it.
    if (m_handleTargetStartActions == -1)
    {
        return false;
    }
    return m_updater.IsGroupAlive(m_handleTargetStartActions, 0);
}

// Player owners and abilities that ignore range are in range even without a target, since that
// test comes first. Otherwise an unset target, or an owner that is neither entity nor squad,
// counts as out of range.
bool Ability::IsTargetInRange() const
{
    if (m_bag.rangeIgnore || m_owner.GetKind() == OwnerPointer::OP_Player)
    {
        return true;
    }
    const Target& first = m_targets[0];
    if (!first.IsSet())
    {
        return false;
    }
    const float range = m_bag.GetRange(m_owner);
    Math::Vector3f from;
    if (const Entity* entity = m_owner.GetEntity())
    {
        from = entity->GetPosition();
    }
    else if (const Squad* squad = m_owner.GetSquad())
    {
        // Target already knows how to place a squad, so the owner squad's position is taken
        // through one.
        Target centre;
        centre.SetSquad(*squad);
        from = centre.GetPosition();
    }
    else
    {
        return false;
    }
    Math::Vector3f to = first.GetPosition();
    if (first.GetKind() == Target::TK_Squad)
    {
        // A target squad is measured at the first member in the list, not at the squad's own
        // position, so range is judged against a real entity. With no members there is nothing to
        // reach.
        const std::vector<Entity*> members = GetSquadMembers(first.GetSquad(), false);
        if (members.empty())
        {
            return false;
        }
        to = members.front()->GetPosition();
    }
    // Both sides are squared to avoid the root, and the edge counts as inside: 6 in x and 8 in z
    // give 100, which just fits a range of 10.
    return SquaredGroundDistance(from, to) <= range * range;
}

// Ends the use for good. Reservations are released after the stop, whether or not anything was
// still running.
void Ability::Retire()
{
    if (AreActionsRunning())
    {
        // Lowered so that Stop acts now; a deferred stop would need a further Update to carry it
        // out.
        m_inUpdate = false;
        Stop(GetStatus() == AbilityContainer::kActive, false);
    }
    ReleasePopulation();
}

AbilityContainer* Ability::GetTimerContainer() const
{
    // The leading :: is needed: inside the class the plain name finds this member, which hides the
    // free function.
    return ::GetTimerContainer(m_owner, m_bag);
}

int32_t Ability::GetOwnerRechargeTicks() const
{
    return m_bag.GetRechargeTicksForOwner(m_owner, m_blueprint.GetID());
}

// The executed event has a type of its own with the first target's position and identity; other
// codes go out as an AbilityEvent with all targets. The refund flag is used only by the latter,
// and without an event system nothing is sent.
void Ability::SendEvent(int32_t code, bool refund) const
{
    GameEventSys* events = GameEventSys::Instance();
    if (events == nullptr)
    {
        return;
    }
    const Player* player = GetPlayer();
    if (code == GameEventSys::GE_AbilityExecuted)
    {
        const Target& first = m_targets[0];
        // A player target is reported with the event's own constant, other kinds with their Target
        // value unchanged.
        AbilityExecutedEvent event(player, m_blueprint.GetID(),
                                   first.GetKind() == Target::TK_Player
                                       ? AbilityExecutedEvent::kPlayerTarget
                                       : first.GetKind());
        const Math::Vector3f position = first.GetPosition();
        event.position[0] = position.x;
        event.position[1] = position.y;
        event.position[2] = position.z;
        event.targetID = first.GetObjectID();
        event.user = m_owner;
        event.blueprint = &m_blueprint;
        event.target = first;
        events->SendEvent(event);
        return;
    }
    AbilityEvent event(code, player, m_blueprint, m_owner, m_targets);
    event.refund = refund;
    events->SendEvent(event);
}

// Feeds the state that must match between machines into the checksum. The order of fields and
// sections counts, so a change here has to be the same on all of them. The labels are plain
// strings looked up once, and they don't follow a renamed member.
void Ability::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("Type: Ability");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("AbilityID");
    static const Dictionary::Key s_skip = keyedCRCEntry::s_dictionary.GetKey("m_SkipCostPrereq");
    static const Dictionary::Key s_state = keyedCRCEntry::s_dictionary.GetKey("m_AbilityState");
    static const Dictionary::Key s_direction =
        keyedCRCEntry::s_dictionary.GetKey("m_bHasDirection");
    static const Dictionary::Key s_handle =
        keyedCRCEntry::s_dictionary.GetKey("m_handleTargetStartActions");
    static const Dictionary::Key s_caster = keyedCRCEntry::s_dictionary.GetKey("Caster");
    static const Dictionary::Key s_casterId = keyedCRCEntry::s_dictionary.GetKey("ID");
    static const Dictionary::Key s_casterKind = keyedCRCEntry::s_dictionary.GetKey("Kind");
    static const Dictionary::Key s_targets = keyedCRCEntry::s_dictionary.GetKey("Targets");
    static const Dictionary::Key s_directions = keyedCRCEntry::s_dictionary.GetKey("Directions");
    PushCRCSection(block, s_section);
    m_updater.AddSyncCRCEntries(block);
    AddCRCValues(block, CRCField{s_id, m_blueprint.GetID()}, CRCField{s_skip, m_skipCost},
                 CRCField{s_state, m_abilityState}, CRCField{s_direction, m_hasDirection},
                 CRCField{s_handle, m_handleTargetStartActions});
    PushCRCSection(block, s_caster);
    AddCRCValues(block, CRCField{s_casterKind, static_cast<uint32_t>(m_owner.GetKind())},
                 CRCField{s_casterId, m_owner.GetID()});
    PopCRCSection(block);
    PushCRCSection(block, s_targets);
    // All elements are added, unset ones too, so the number of entries does not depend on how many
    // targets were given.
    for (const Target& target : m_targets)
    {
        target.GetSyncToken(block);
    }
    PopCRCSection(block);
    PushCRCSection(block, s_directions);
    for (const Target& direction : m_directions)
    {
        direction.GetSyncToken(block);
    }
    PopCRCSection(block);
    // Closes the outer ability section; each push above needs its pop, or entries added later
    // would land in the wrong section.
    PopCRCSection(block);
}
