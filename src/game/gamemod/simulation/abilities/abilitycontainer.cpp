/*
 * Holds and steps the abilities one owner uses, with the recharge timers and initial recharges
 * that hold back a new use. Activate asks CanUse, then wakes the held ability of the blueprint or
 * creates one. While Update runs, new abilities wait in m_pending and a Clear waits for the end,
 * so the lists keep their shape under the walk. Removal requests are plain pointers to held
 * abilities and must go no later than the ability they name. Saved state is read into locals first
 * and replaces the members once it is complete.
 */
#include "game/gamemod/simulation/abilities/abilitycontainer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/abilities/ownerwithplayer.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"

namespace
{
constexpr uint32_t kEntityAbilityEnable = 29;
// Used for the cut in SetRecharge and as the limit in ReadState, so a timer name made here fits
// when it is read back.
constexpr size_t kMaxTimerName = 127;
constexpr size_t kMaxBlueprintName = 260;
// The smallest saved timer (an empty name) and initial recharge.
constexpr uint64_t kTimerBytes = 4 + 1 + 4 + 4 + 4;
constexpr uint64_t kInitialRechargeBytes = 4 + 4;
// The smallest saved ability: the removal byte, the blueprint reference, kind, payer, three
// flags, state, handle, ten targets of at least their size field, the timed counts, no
// reserved squad and an empty list of running actions.
constexpr uint64_t kAbilityBytes = 1 + 8 + 1 + 4 + 3 + 4 + 4 + 10 * 4 + 16 + 4 + 4;
// ReadAbilities refuses a larger count before it reads the first ability.
constexpr uint32_t kMaxSavedAbilities = 1024;

// The flag keeps the two number ranges apart: a shared timer with index 7 and the own timer of a
// blueprint with ID 7 have the same group but don't match.
bool SameTimer(const AbilityTimer& timer, const AbilityBag::TimerKey& key, uint32_t ownId)
{
    const uint32_t group = key.shared ? static_cast<uint32_t>(key.index) : ownId;
    return timer.specified == key.shared && timer.timerGroupId == group;
}

bool IsFullSyncLevel()
{
    // Without a world the level counts as not full.
    return g_World != nullptr && g_World->SyncCheckingLevel() >= 1;
}
}  // namespace

AbilityContainer::AbilityContainer() = default;

AbilityContainer::AbilityContainer(const ConstOwnerPointer& owner) : m_owner(owner) {}

AbilityContainer::~AbilityContainer()
{
    // From here nothing may be put off to the end of an Update, which a container being destroyed
    // doesn't reach.
    m_updating = false;
    ClearNow(true);
}

// Replaces this container's timers and initial recharges; the abilities stay with the other one.
// `other` must be a different container, because the clears at the end would wipe what was just
// taken.
void AbilityContainer::TakeTimersFrom(AbilityContainer& other)
{
    m_timers = std::move(other.m_timers);
    m_initialRecharges = other.m_initialRecharges;
    other.m_timers.clear();
    // The initial recharges were copied, not moved, so without this both containers would go on
    // counting them.
    other.m_initialRecharges.clear();
}

// Compares by address and looks at the active abilities before the pending ones, so an ability
// added earlier in the same Update is found and not created twice. A null blueprint matches
// nothing. The container keeps ownership, and the pointer lasts until the ability is removed.
Ability* AbilityContainer::FindAbility(const PropertyBagGroup* blueprint) const
{
    for (const auto* list : {&m_active, &m_pending})
    {
        for (const std::unique_ptr<Ability>& ability : *list)
        {
            if (&ability->GetBlueprint() == blueprint)
            {
                return ability.get();
            }
        }
    }
    return nullptr;
}

int32_t AbilityContainer::GetAbilityStatus(const PropertyBagGroup* blueprint) const
{
    const Ability* ability = FindAbility(blueprint);
    // No ability reads the same as an idle one.
    return ability != nullptr ? ability->GetStatus() : kReady;
}

// During Update a new ability goes to m_pending and gets its first step from MergePending in that
// same Update; at other times it joins m_active at once. A null one, which CreateAbility returns
// for an activation it doesn't handle, is ignored.
void AbilityContainer::AddAbility(std::unique_ptr<Ability> ability)
{
    if (ability == nullptr)
    {
        return;
    }
    (m_updating ? m_pending : m_active).push_back(std::move(ability));
}

// Only notes the wish: RemoveFinished deletes the ability once its actions have ended. One entry
// per ability, since the places that withdraw a request erase a single entry and a second would
// outlive the ability.
void AbilityContainer::RequestRemoval(Ability* ability)
{
    if (std::find(m_removalRequests.begin(), m_removalRequests.end(), ability) ==
        m_removalRequests.end())
    {
        m_removalRequests.push_back(ability);
    }
}

bool AbilityContainer::RemoveIdleAbility(const PropertyBagGroup* blueprint)
{
    Ability* ability = FindAbility(blueprint);
    if (ability == nullptr || ability->GetStatus() == Ability::kRunning)
    {
        return false;
    }
    // The ability stays in its list until RemoveFinished gets to it, and Activate can still
    // withdraw the request before that.
    RequestRemoval(ability);
    return true;
}

void AbilityContainer::CancelRemoval(Ability* ability)
{
    const auto found = std::find(m_removalRequests.begin(), m_removalRequests.end(), ability);
    if (found != m_removalRequests.end())
    {
        m_removalRequests.erase(found);
    }
}

void AbilityContainer::ActivateAbility(const PropertyBagGroup* blueprint,
                                       const AbilityTargets& targets, bool skipCost,
                                       const Player* player)
{
    Activate(blueprint, targets, nullptr, skipCost, player);
}

void AbilityContainer::ActivateAbilityWithDirections(const PropertyBagGroup* blueprint,
                                                     const AbilityTargets& targets,
                                                     const AbilityTargets& directions,
                                                     bool skipCost, const Player* player)
{
    Activate(blueprint, targets, &directions, skipCost, player);
}

// Shared by both public forms. Refusals are silent: the reasons are dropped, so a caller that
// wants them has to ask CanUse first.
void AbilityContainer::Activate(const PropertyBagGroup* blueprint, const AbilityTargets& targets,
                                const AbilityTargets* directions, bool skipCost,
                                const Player* player)
{
    const AbilityBag* bag = blueprint != nullptr ? RequireAbilityBag(*blueprint) : nullptr;
    if (bag == nullptr)
    {
        return;
    }
    // skipCost leaves out the whole check, recharge and requirements included, not just the cost.
    // Always-on abilities aren't checked either.
    if (!skipCost && bag->activation != AbilityBag::AA_AlwaysOn)
    {
        UseReasonList reasons;
        if (!CanUse(blueprint, false, false, reasons, true, player))
        {
            return;
        }
    }
    Ability* existing = FindAbility(blueprint);
    if (existing == nullptr)
    {
        // CreateAbility has activated the ability before it is stored, so FindAbility doesn't see
        // it while that first activation runs.
        AddAbility(Ability::CreateAbility(*blueprint, MakeOwnerWithPlayer(m_owner, player), targets,
                                          directions, skipCost));
        return;
    }
    // A held ability is used again only on the same targets; with other targets the call changes
    // nothing. It also keeps the directions it was created with.
    if (AreTargetListsEqual(existing->GetTargets(), targets))
    {
        // Set before Activate, because that is where the use is paid for.
        existing->SetSkipCost(skipCost);
        existing->Activate();
        // Without this a removal asked for earlier would delete the ability that was just
        // activated again.
        CancelRemoval(existing);
    }
}

bool AbilityContainer::CanUse(const PropertyBagGroup* blueprint, bool skipCost,
                              bool skipRequirements, UseReasonList& reasons,
                              bool checkInitialRecharge, const Player* player) const
{
    if (m_owner.GetKind() == OwnerPointer::OP_Entity)
    {
        const Entity* entity = m_owner.GetEntity();
        if (entity == nullptr)
        {
            reasons.push_back(AR_InvalidOwnerOrTarget);
            return false;
        }
        // Adds the code but goes on, so further reasons are gathered; the test for an empty list
        // at the end makes it a refusal.
        if (!BlueprintCostModifiers::Instance().IsEntityModifierEnabled(entity,
                                                                        kEntityAbilityEnable, true))
        {
            reasons.push_back(AR_InvalidOwnerOrTarget);
        }
    }
    // The held ability has its own say first, for instance while it is still in use, and a no ends
    // the check.
    if (const Ability* held = FindAbility(blueprint))
    {
        if (!held->CanUse(reasons))
        {
            return false;
        }
    }
    if (blueprint == nullptr || RequireAbilityBag(*blueprint) == nullptr)
    {
        reasons.push_back(AR_InvalidOwnerOrTarget);
        return false;
    }
    if (!CheckUsable(MakeOwnerWithPlayer(m_owner, player), blueprint, skipCost, skipRequirements,
                     reasons))
    {
        return false;
    }
    // UpdateInitialRecharges passes false here, since its countdown would otherwise depend on its
    // own end.
    if (checkInitialRecharge && !IsInitialRechargeDone(*this, *blueprint))
    {
        reasons.push_back(AR_InitialRecharge);
        return false;
    }
    // Codes the caller's list already held refuse too, so pass an empty list to get an answer
    // about this blueprint alone.
    return reasons.empty();
}

void AbilityContainer::Update()
{
    // While this is set AddAbility fills m_pending and Clear only leaves a note, so m_active
    // doesn't shrink under the walk below.
    m_updating = true;
    UpdateInitialRecharges();
    // Abilities may join (pending) while these run; the index walk stays valid.
    for (size_t i = 0; i < m_active.size(); ++i)
    {
        m_active[i]->Update();
    }
    // Before the removal, so a new ability that finishes in its first step is gone within the same
    // Update.
    MergePending();
    RemoveFinished();
    // After the abilities have run, so a recharge they set loses its first tick at once: a shared
    // timer set to 100 by an ability stands at 99 when this Update ends.
    UpdateTimers();
    m_updating = false;
    // Acts on a Clear that an ability's step asked for, now that no walk is under way. The flag
    // goes down first, so the request is carried out once.
    if (m_clearDeferred)
    {
        m_clearDeferred = false;
        ClearNow(m_clearDeferredDeactivate);
    }
}

// Takes the newest first: with A then B pending, B is stepped and stored before A. An ability
// added by such a step lands in m_pending again and is taken next, so the loop ends only when
// steps add nothing more.
void AbilityContainer::MergePending()
{
    while (!m_pending.empty())
    {
        std::unique_ptr<Ability> newest = std::move(m_pending.back());
        // Taken out before its step, because that step may push to m_pending and the last entry
        // would then be another ability.
        m_pending.pop_back();
        m_active.push_back(std::move(newest));
        m_active.back()->Update();
    }
}

void AbilityContainer::RemoveFinished()
{
    for (size_t i = 0; i < m_active.size();)
    {
        Ability* ability = m_active[i].get();
        const auto request = std::find(m_removalRequests.begin(), m_removalRequests.end(), ability);
        // A request counts only once the ability's actions have ended; until then it stays noted
        // and is tried again in the next Update. A ready ability goes without a request.
        const bool requested = request != m_removalRequests.end() && !ability->AreActionsRunning();
        if (ability->GetStatus() != kReady && !requested)
        {
            ++i;
            continue;
        }
        if (request != m_removalRequests.end())
        {
            // Also done for a ready ability that had a request, so no pointer to the deleted
            // ability stays behind.
            m_removalRequests.erase(request);
        }
        // Out of the list before it is deleted: the destructor may stop the ability, and whatever
        // that sets off finds a list without it. The index stays, as the next ability has moved
        // into this place.
        std::unique_ptr<Ability> removed = std::move(m_active[i]);
        m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(i));
        removed.reset();
    }
}

void AbilityContainer::UpdateTimers()
{
    for (size_t i = 0; i < m_timers.size();)
    {
        AbilityTimer& timer = m_timers[i];
        if (timer.rechargeTicks > 0.0f)
        {
            // A shared timer loses one tick per Update, while a blueprint's own timer loses a step
            // that depends on the owner.
            timer.rechargeTicks -=
                timer.specified ? 1.0f : GetRechargeStep(m_owner, timer.timerGroupId);
        }
        // A timer at 3 ticks with a step of 1.25 goes to 1.75, 0.5 and -0.75, and is erased in the
        // third Update. A missing timer is what FindTimer callers read as recharged.
        if (timer.rechargeTicks <= 0.0f)
        {
            m_timers.erase(m_timers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

void AbilityContainer::Clear(bool deactivate)
{
    if (m_updating)
    {
        // Several calls during one Update end in a single clear, and the `deactivate` of the last
        // one counts.
        m_clearDeferred = true;
        m_clearDeferredDeactivate = deactivate;
        return;
    }
    ClearNow(deactivate);
}

// For use after ReadAbilities, which puts all the loaded abilities into m_active; pending ones are
// not visited.
void AbilityContainer::RestoreMunitionOverrides() const
{
    for (const std::unique_ptr<Ability>& ability : m_active)
    {
        ability->RestoreMunitionOverride();
    }
}

void AbilityContainer::StopAbilitiesOnRetreat()
{
    // Walks by index because stopping an ability may add another, which would invalidate
    // iterators. The reference below stays good, since the abilities themselves don't move.
    for (size_t i = 0; i < m_active.size(); ++i)
    {
        const Ability& running = *m_active[i];
        if (running.GetBag().stopAbilityOnRetreat)
        {
            // Stops with refund and not silently. The ability stays in the list; RemoveFinished
            // drops it once it is ready.
            FindAbility(&running.GetBlueprint())->Stop(true, false);
        }
    }
}

// Empties both lists right away; Clear is the entry that waits for a running Update. With
// `deactivate` running abilities are stopped first, otherwise they are just deleted.
void AbilityContainer::ClearNow(bool deactivate)
{
    // First, because the requests point to the abilities deleted below.
    m_removalRequests.clear();
    for (auto* list : {&m_active, &m_pending})
    {
        if (deactivate)
        {
            for (const std::unique_ptr<Ability>& ability : *list)
            {
                if (ability->AreActionsRunning())
                {
                    // Silent, and refunded only while the ability is active, so a use that is
                    // already past that isn't paid back.
                    ability->Stop(ability->GetStatus() == kActive, true);
                }
                // Outside the test above, since an ability whose actions have ended may still hold
                // reservations for squads.
                ability->ReleasePopulation();
            }
        }
        // Deleted from the back one at a time, each moved out first, so the list holds no ability
        // that is halfway through its destructor.
        while (!list->empty())
        {
            std::unique_ptr<Ability> last = std::move(list->back());
            list->pop_back();
            last.reset();
        }
    }
}

// Zero ends the recharge by erasing the timer; any other value sets the one timer that the
// blueprint, or its shared group, has.
void AbilityContainer::SetRecharge(const PropertyBagGroup& blueprint, uint32_t ticks)
{
    const AbilityBag* bag = RequireAbilityBag(blueprint);
    if (bag == nullptr)
    {
        return;
    }
    if (ticks == 0)
    {
        const AbilityBag::TimerKey key = bag->GetTimerKey();
        const auto found = std::find_if(m_timers.begin(), m_timers.end(),
                                        [&](const AbilityTimer& timer)
                                        { return SameTimer(timer, key, blueprint.GetID()); });
        if (found != m_timers.end())
        {
            m_timers.erase(found);
        }
        return;
    }
    if (AbilityTimer* timer = FindTimer(blueprint))
    {
        // Only the remaining ticks change; totalTicks keeps the value the timer was made with, so
        // a timer made with 100 and set to 40 still has a total of 100.
        timer->rechargeTicks = static_cast<float>(ticks);
        return;
    }
    AbilityTimer made;
    // A label for the sync token and the saved game; timers are matched by group and flag. A
    // shared timer carries the name of the blueprint that made it.
    made.name = blueprint.GetFilename().substr(0, kMaxTimerName);
    made.specified = bag->hasSharedTimer;
    // Has to agree with GetTimerKey and SameTimer, or FindTimer would miss this timer and the next
    // call would add a second one.
    made.timerGroupId =
        bag->hasSharedTimer ? static_cast<uint32_t>(bag->sharedTimerIndex) : blueprint.GetID();
    made.rechargeTicks = static_cast<float>(ticks);
    made.totalTicks = ticks;
    m_timers.push_back(std::move(made));
}

AbilityTimer* AbilityContainer::FindTimer(const PropertyBagGroup& blueprint)
{
    // The cast is sound because this overload runs on a non-const container; the search itself is
    // written once, below.
    return const_cast<AbilityTimer*>(std::as_const(*this).FindTimer(blueprint));
}

// The result points into m_timers, so it doesn't outlast the next SetRecharge or Update, which may
// add or erase entries.
const AbilityTimer* AbilityContainer::FindTimer(const PropertyBagGroup& blueprint) const
{
    const AbilityBag* bag = RequireAbilityBag(blueprint);
    if (bag == nullptr)
    {
        return nullptr;
    }
    const AbilityBag::TimerKey key = bag->GetTimerKey();
    for (const AbilityTimer& timer : m_timers)
    {
        if (SameTimer(timer, key, blueprint.GetID()))
        {
            return &timer;
        }
    }
    return nullptr;
}

bool AbilityContainer::IsRecharging(const PropertyBagGroup& blueprint) const
{
    const AbilityTimer* timer = FindTimer(blueprint);
    return timer != nullptr && timer->rechargeTicks > 0.0f;
}

bool AbilityContainer::AddInitialRecharge(const PropertyBagGroup* blueprint, int32_t count)
{
    // One entry per blueprint. A finished one stays in the list with a count of 0, so a later call
    // can't start the wait again.
    if (blueprint == nullptr || GetInitialRechargeState(blueprint) != kInitialNoEntry)
    {
        return false;
    }
    m_initialRecharges.push_back({blueprint, count});
    return true;
}

int32_t AbilityContainer::GetInitialRechargeState(const PropertyBagGroup* blueprint) const
{
    for (const InitialRecharge& entry : m_initialRecharges)
    {
        if (entry.blueprint == blueprint)
        {
            // A count of 5 is still counting, 0 is done, and a negative one stands for no wait at
            // all; UpdateInitialRecharges leaves the last two alone.
            return entry.count > 0 ? kInitialCounting
                                   : (entry.count == 0 ? kInitialDone : kInitialNone);
        }
    }
    return kInitialNoEntry;
}

float AbilityContainer::GetInitialRechargeProgress(const PropertyBagGroup* blueprint) const
{
    for (const InitialRecharge& entry : m_initialRecharges)
    {
        if (entry.blueprint != blueprint)
        {
            continue;
        }
        const AbilityBag* bag = RequireAbilityBag(*blueprint);
        const int32_t total =
            bag != nullptr ? bag->GetRechargeTicksForOwner(m_owner, blueprint->GetID()) : 0;
        // Guards the division below; with no recharge for this owner there is nothing to wait for,
        // so the progress is full.
        if (total == 0)
        {
            return 1.0f;
        }
        // With 50 ticks left of 200 this gives 0.75.
        return 1.0f - static_cast<float>(entry.count) / static_cast<float>(total);
    }
    return 0.0f;
}

void AbilityContainer::UpdateInitialRecharges()
{
    for (InitialRecharge& entry : m_initialRecharges)
    {
        if (entry.count <= 0)
        {
            continue;
        }
        UseReasonList reasons;
        // The count falls only in Updates in which the ability could otherwise be used, cost and
        // requirements included. A count of 3 with one refused Update in between takes four
        // Updates.
        if (CanUse(entry.blueprint, false, false, reasons, false, nullptr))
        {
            --entry.count;
        }
    }
}

int32_t AbilityContainer::GetAvailableUses(const PropertyBagGroup* blueprint) const
{
    if (blueprint == nullptr ||
        (m_owner.GetKind() == OwnerPointer::OP_Entity && m_owner.GetEntity() == nullptr))
    {
        // -1 means there is no answer, unlike 0, which would be a real count of uses.
        return -1;
    }
    const AbilityBag* bag = RequireAbilityBag(*blueprint);
    return bag != nullptr ? bag->GetAffordableUseCount(m_owner) : -1;
}

// The values go in by list order, so two machines agree only when their abilities and timers were
// added and removed in the same order.
void AbilityContainer::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_entityHead{"Type: AbilityContainer", "CasterID", "Abilities:"};
    static const CRCRun s_head{"Type: AbilityContainer", "Abilities:"};
    static const CRCRun s_empty{"Type: AbilityContainer", ""};
    static const CRCRun s_timers{"", "Shared Timers:"};
    static const CRCRun s_timer{"TimerGroupID", "Specified", "RechargeTicks"};
    static const CRCRun s_recharges{"", "Initial Recharges:"};
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("Count");
    const bool entity = m_owner.GetKind() == OwnerPointer::OP_Entity;
    // Squad and player containers join at the full level, so a divergence in their abilities
    // shows there too.
    if (entity)
    {
        s_entityHead.Add(block, CRCOpen{}, m_owner.GetID(), CRCOpen{});
    }
    else if (IsFullSyncLevel())
    {
        s_head.Add(block, CRCOpen{}, CRCOpen{});
    }
    else
    {
        // Opens and closes its section in one go, hence the return without the pop at the end.
        s_empty.Add(block, CRCOpen{}, CRCClose{});
        return;
    }
    for (const std::unique_ptr<Ability>& ability : m_active)
    {
        ability->GetSyncToken(block);
    }
    // Closes the abilities section opened by the head and opens the one for the timers, which the
    // initial recharges close in turn.
    s_timers.Add(block, CRCClose{}, CRCOpen{});
    for (const AbilityTimer& timer : m_timers)
    {
        AddCRCComment(block, timer.name.c_str());
        s_timer.Add(block, timer.timerGroupId, timer.specified, timer.rechargeTicks);
    }
    s_recharges.Add(block, CRCClose{}, static_cast<uint32_t>(m_initialRecharges.size()));
    // For an entity only the number of entries goes in; squads and players add the counts as well.
    if (!entity)
    {
        for (const InitialRecharge& entry : m_initialRecharges)
        {
            AddCRCValue(block, s_count, entry.count);
        }
    }
    // Closes the outer section the head opened, the last one still open.
    PopCRCSection(block);
}

// ReadState reads the same fields in the same order, so a change here needs the matching change
// there.
void AbilityContainer::WriteState(fs::ByteStreamAdapter& out) const
{
    out.WriteUInt32(static_cast<uint32_t>(m_timers.size()));
    for (const AbilityTimer& timer : m_timers)
    {
        out.WriteString(timer.name);
        out.WriteBool(timer.specified);
        out.WriteUInt32(timer.timerGroupId);
        out.WriteFloat(timer.rechargeTicks);
        out.WriteUInt32(timer.totalTicks);
    }
    out.WriteUInt32(static_cast<uint32_t>(m_initialRecharges.size()));
    for (const InitialRecharge& entry : m_initialRecharges)
    {
        // An entry without a blueprint still writes a name and a count, so the number of entries
        // written above stays true.
        out.WriteString(entry.blueprint != nullptr ? entry.blueprint->GetFilename()
                                                   : std::string());
        out.WriteInt32(entry.count);
    }
}

// Reads into locals and assigns at the end, so damaged data that throws halfway leaves the
// container as it was.
void AbilityContainer::ReadState(fs::Chunky& chunky)
{
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    std::vector<AbilityTimer> timers;
    const uint32_t timerCount = chunky.ReadCount(kTimerBytes, "ability timers");
    for (uint32_t i = 0; i < timerCount; ++i)
    {
        AbilityTimer timer;
        in.ReadString(timer.name, kMaxTimerName);
        timer.specified = in.ReadBool();
        timer.timerGroupId = in.ReadUInt32();
        timer.rechargeTicks = in.ReadFloat();
        timer.totalTicks = in.ReadUInt32();
        // UpdateTimers couldn't finish such a timer: infinity stays infinite after each step, and
        // NaN fails both comparisons with zero, so it would stay in the list for good.
        if (!std::isfinite(timer.rechargeTicks))
        {
            throw fs::Chunky::Exception("ability timers: a recharge that is not a number");
        }
        timers.push_back(std::move(timer));
    }
    ast::smallvector<InitialRecharge, 16> initial;
    const uint32_t initialCount = chunky.ReadCount(kInitialRechargeBytes, "initial recharges");
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    for (uint32_t i = 0; i < initialCount; ++i)
    {
        std::string name;
        in.ReadString(name, kMaxBlueprintName);
        const int32_t count = in.ReadInt32();
        const PropertyBagGroup* blueprint = groups != nullptr ? groups->GetGroup(name) : nullptr;
        // An entry whose blueprint no longer exists is dropped, but only after its count has been
        // read, so the next entry starts in the right place.
        if (blueprint != nullptr)
        {
            initial.push_back({blueprint, count});
        }
    }
    m_timers = std::move(timers);
    m_initialRecharges = initial;
}

// Covers m_active only, so it belongs between Updates, when new abilities have been merged.
void AbilityContainer::WriteAbilities(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(m_active.size()));
    for (const std::unique_ptr<Ability>& ability : m_active)
    {
        // The removal request is saved as a flag in front of the ability, since the pointer means
        // nothing in a loaded game.
        out.WriteBool(std::find(m_removalRequests.begin(), m_removalRequests.end(),
                                ability.get()) != m_removalRequests.end());
        ability->Save(chunky);
    }
}

void AbilityContainer::ReadAbilities(fs::Chunky& chunky)
{
    // Loaded uses never ran here: a refused load deletes them without stopping them.
    struct Loaded
    {
        std::vector<std::unique_ptr<Ability>> abilities;
        std::vector<Ability*> removals;
        // Runs on a throw as well as on success; by then a successful load has emptied the list,
        // so nothing is dropped.
        ~Loaded()
        {
            for (const std::unique_ptr<Ability>& ability : abilities)
            {
                ability->DropLoadedActions();
            }
        }
    } loaded;
    const uint32_t count = chunky.ReadCount(kAbilityBytes, "abilities");
    if (count > kMaxSavedAbilities)
    {
        throw fs::Chunky::Exception("abilities: too many");
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const bool removal = chunky.GetAdapter().ReadBool();
        std::unique_ptr<Ability> ability = Ability::Load(chunky, m_owner);
        // The blueprint is gone or has changed kind. Its record has been read through, so the next
        // one follows, and its removal flag is dropped with it.
        if (ability == nullptr)
        {
            continue;
        }
        // The container works with one ability per blueprint, and FindAbility would reach only the
        // first of two.
        if (std::any_of(loaded.abilities.begin(), loaded.abilities.end(),
                        [&](const std::unique_ptr<Ability>& other)
                        { return &other->GetBlueprint() == &ability->GetBlueprint(); }))
        {
            // Not yet in `loaded`, so the cleanup there wouldn't cover it.
            ability->DropLoadedActions();
            throw fs::Chunky::Exception("abilities: a blueprint saved twice");
        }
        if (removal)
        {
            loaded.removals.push_back(ability.get());
        }
        loaded.abilities.push_back(std::move(ability));
    }
    m_updating = false;
    // Only now, with the whole record read, do the old abilities go; an exception before this
    // point leaves them untouched.
    ClearNow(false);
    m_active = std::move(loaded.abilities);
    // A vector that was moved from isn't promised to be empty, and an ability left in it would
    // lose its running actions in the cleanup.
    loaded.abilities.clear();
    // The pointers are still good: moving the list moved the owning pointers, not the abilities.
    // Set after ClearNow, which empties the requests.
    m_removalRequests = std::move(loaded.removals);
}
