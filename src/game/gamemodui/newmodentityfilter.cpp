/*
 * Decides which visuals a selection query may return and how a set of them is narrowed, merged and
 * completed. The caller sets a mode first, and AcceptVisual chooses its tests by that mode, with
 * IsSelectable doing the state, script-flag and ownership checks. FilterBoxResult passes a group
 * through AcceptVisual and then keeps the best-ranked or the same-type entries; MergeSelection
 * folds a fresh group into the current one and ends in CompleteGroup. Script flags live in two
 * sorted id lists, which SetMode also purges. Of the shared state just the allied switch is
 * locked, so the rest belongs to one thread.
 */
#include "game/gamemodui/newmodentityfilter.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/debug/fatal.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uigroups.h"
#include "game/gamemodui/uiplayer.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"

namespace
{
constexpr uint32_t kFlagAlive = 0x10;
constexpr uint32_t kFlagSpawned = 0x08;
constexpr uint32_t kFlagFurther = 0x01;
constexpr int32_t kWargearPickUpBonus = 100;

// A null visual, a visual without an animator and an animator without an entity all come out as
// null, so callers need a single test.
UIEntity* EntityOf(const Visual* visual)
{
    const UIAnimator* link = visual != nullptr ? UIAnimator::Of(visual) : nullptr;
    return link != nullptr ? link->GetEntity() : nullptr;
}

Visual* VisualOf(const UIEntity* entity)
{
    return entity != nullptr && entity->GetAnimator() != nullptr
               ? entity->GetAnimator()->GetVisual()
               : nullptr;
}

// Needs ascending ids, an order that SetFlag maintains; on an unsorted list the binary search
// could miss an id.
bool Contains(const std::vector<uint32_t>& sorted, uint32_t id)
{
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

// Inserts at the lower bound so the list stays sorted and free of duplicates. Flagging 8 in {3, 7,
// 9} finds 9 and gives {3, 7, 8, 9}; flagging 8 again, or clearing an absent id, changes nothing.
void SetFlag(std::vector<uint32_t>& sorted, uint32_t id, bool flagged)
{
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), id);
    const bool present = at != sorted.end() && *at == id;
    if (flagged && !present)
    {
        sorted.insert(at, id);
    }
    else if (!flagged && present)
    {
        sorted.erase(at);
    }
}

// Makes the group's order that of `order` (the same members), telling the observers only
// when it changes.
void Reorder(VisualGroupTemp& group, const std::vector<Visual*>& order)
{
    bool same = true;
    // The group is indexed by the size of `order`, so `order` must not be the longer of the two.
    for (size_t i = 0; i < order.size() && same; ++i)
    {
        same = group[i] == order[i];
    }
    if (same)
    {
        return;
    }
    group.Clear();
    for (Visual* visual : order)
    {
        group.Add(visual);
    }
}

void Assign(VisualGroupTemp& target, const VisualGroupTemp& source)
{
    // Without this test, clearing the target would also empty the source before it is copied.
    if (&target == &source)
    {
        return;
    }
    target.Clear();
    for (size_t i = 0; i < source.size(); ++i)
    {
        target.Add(source[i]);
    }
}
}  // namespace

NewModEntityFilter::NewModEntityFilter(const UIWorldLookup* lookup, SelectionWorldView world)
    : m_lookup(lookup), m_world(std::move(world))
{
}

void NewModEntityFilter::SetUnconsciousTest(std::function<bool(uint32_t)> test)
{
    m_unconscious = std::move(test);
}

void NewModEntityFilter::SetAlliedBandBoxSelection(bool on)
{
    // Scripts write the switch from their own threads, so the setter and the getter both take the
    // mutex.
    std::lock_guard held(m_alliedMutex);
    m_alliedBandBox = on;
}

bool NewModEntityFilter::IsAlliedBandBoxSelection() const
{
    std::lock_guard held(m_alliedMutex);
    return m_alliedBandBox;
}

void NewModEntityFilter::SetEntitySelectable(uint32_t entityID, bool selectable)
{
    // The list holds what may not be selected, hence the negation.
    SetFlag(m_unselectableEntities, entityID, !selectable);
}

void NewModEntityFilter::SetSquadSelectable(uint32_t squadID, bool selectable)
{
    SetFlag(m_unselectableSquads, squadID, !selectable);
}

bool NewModEntityFilter::IsEntityFlaggedUnselectable(uint32_t entityID) const
{
    return Contains(m_unselectableEntities, entityID);
}

bool NewModEntityFilter::IsSquadFlaggedUnselectable(uint32_t squadID) const
{
    return Contains(m_unselectableSquads, squadID);
}

void NewModEntityFilter::DropGoneFlags()
{
    if (m_lookup == nullptr)
    {
        return;
    }
    // Erasing keeps the remaining ids in order, so the lists stay fit for binary search. Without a
    // lookup nothing can be proved gone, and the flags are kept.
    std::erase_if(m_unselectableEntities,
                  [this](uint32_t id) { return m_lookup->FindAnyEntity(id) == nullptr; });
    std::erase_if(m_unselectableSquads,
                  [this](uint32_t id) { return m_lookup->FindAnySquad(id) == nullptr; });
}

void NewModEntityFilter::SetMode(int32_t mode)
{
    m_mode = mode;
    // Each mode change looks up every flagged id, so the cost of a query grows with the number of
    // flags.
    DropGoneFlags();
}

// State and script flags are tested first and bind every caller. Ownership and visibility follow,
// and are skipped when ownerCheck is false, when there is no local player or when the entity has
// its creation flag set.
bool NewModEntityFilter::IsSelectable(const UIEntity& entity, bool ownerCheck,
                                      bool strictFlags) const
{
    const UIEntityState& state = entity.GetState();
    // The required bits are 0x18, or 0x19 when strict, and all must be set: flags of 0x18 pass the
    // loose test and fail the strict one.
    const uint32_t required = kFlagAlive | kFlagSpawned | (strictFlags ? kFlagFurther : 0u);
    if ((state.flags & required) != required)
    {
        return false;
    }
    const UIExtInfo* info = GetUIExtInfoOrNull(entity.GetBlueprint());
    if (info == nullptr)
    {
        return false;
    }
    const int32_t type = info->selectionType;
    // The entity list counts for selection types 1 to 3 and the squad list for type 4, so a
    // flagged entity of type 5 is not stopped here.
    if (type >= 1 && type <= 3 && IsEntityFlaggedUnselectable(entity.GetID()))
    {
        return false;
    }
    if (type == 4 &&
        ((entity.GetSquad() != nullptr && IsSquadFlaggedUnselectable(entity.GetSquad()->GetID())) ||
         state.inHold != 0))
    {
        return false;
    }
    if (!ownerCheck || m_localPlayer == nullptr || entity.GetCreationFlag())
    {
        return true;
    }
    const UIPlayer* owner = entity.GetOwner();
    // The player's own entity that is not controllable is not refused yet; it goes on to the tests
    // below.
    const bool ownControllable = owner == m_localPlayer && state.controllable != 0;
    if (ownControllable)
    {
        return true;
    }
    // Camouflage replaces the visibility test by one of alliance, and an entity without an owner
    // fails it.
    if (state.camouflaged != 0)
    {
        return owner != nullptr && IsUIEntityAllied(m_world, &entity, m_localPlayer);
    }
    return IsUIEntityVisibleToPlayer(m_world, m_localPlayer, entity, false);
}

bool NewModEntityFilter::AcceptVisual(const Visual* visual) const
{
    if (visual == nullptr || UIAnimator::Of(visual) == nullptr)
    {
        return false;
    }
    const UIEntity* entity = EntityOf(visual);
    switch (m_mode)
    {
        case Mode_OnScreenOwn:
            if (entity == nullptr || !IsSelectable(*entity, true, true) ||
                !IsUIEntityOwnedBy(m_localPlayer, entity))
            {
                return false;
            }
            break;
        // Accepts even a visual that has no entity, unlike the other modes.
        case Mode_UnderPointer:
            break;
        case Mode_PickTarget:
        {
            const UIExtInfo* info =
                entity != nullptr ? GetUIExtInfoOrNull(entity->GetBlueprint()) : nullptr;
            // Type 5 passes without IsSelectable; other entities need the loose flags and no
            // ownership.
            if (entity == nullptr || !((info != nullptr && info->selectionType == 5) ||
                                       IsSelectable(*entity, false, false)))
            {
                return false;
            }
            break;
        }
        case Mode_ControlGroup:
            // Script flags apply here whatever the selection type, and the spawned bit is not
            // asked for.
            if (entity == nullptr || (entity->GetState().flags & kFlagAlive) == 0 ||
                IsEntityFlaggedUnselectable(entity->GetID()) ||
                (entity->GetSquad() != nullptr &&
                 IsSquadFlaggedUnselectable(entity->GetSquad()->GetID())))
            {
                return false;
            }
            break;
        // Covers Mode_MarkSelection, Mode_DragBox, Mode_SameType and Mode_None.
        default:
            if (entity == nullptr || !IsSelectable(*entity, true, true))
            {
                return false;
            }
            break;
    }
    return m_localPlayer == nullptr || entity == nullptr ||
           IsUIEntityVisibleToPlayer(m_world, m_localPlayer, *entity, false);
}

int32_t NewModEntityFilter::GetSelectionRank(const Visual* visual) const
{
    const UIEntity* entity = EntityOf(visual);
    const bool dragBox = m_mode == Mode_DragBox;
    int32_t rank =
        GetFilterPriority(m_world, entity, m_localPlayer, dragBox, IsAlliedBandBoxSelection());
    // Outside a drag box a wargear drop gains the bonus, so a base rank of 5 becomes 105. The
    // blueprint type is checked before its drop info is queried.
    if (!dragBox && entity != nullptr && entity->GetBlueprint() != nullptr &&
        entity->GetBlueprint()->GetType() == BGT_Entity &&
        QueryWargearDropExtInfo(*entity->GetBlueprint()) != nullptr)
    {
        rank += kWargearPickUpBonus;
    }
    return rank;
}

bool NewModEntityFilter::Less(const Visual* a, const Visual* b) const
{
    return FilterCandidateLess(m_world, EntityOf(a), EntityOf(b), m_localPlayer,
                               IsAlliedBandBoxSelection());
}

size_t NewModEntityFilter::EraseFilterCandidates(size_t from, size_t to, VisualGroupTemp& group)
{
    if (from > to || to > group.size())
    {
        dbFatalf("Bad erase! 0x%x (0x%x, 0x%x)", static_cast<uint32_t>(from),
                 static_cast<uint32_t>(to), static_cast<uint32_t>(group.size()));
    }
    // Removal moves later entries down, so the index stays at `from`: erasing [1, 3) of A B C D
    // removes B, then C, and leaves A D.
    for (size_t i = from; i < to; ++i)
    {
        group.Remove(group[from]);
    }
    return from;
}

void NewModEntityFilter::FilterBoxResult(VisualGroupTemp& group) const
{
    // Walks backwards so that an erasure does not shift entries still to be visited.
    for (size_t i = group.size(); i-- > 0;)
    {
        if (!AcceptVisual(group[i]))
        {
            EraseFilterCandidates(i, i + 1, group);
        }
    }
    if (group.empty())
    {
        return;
    }
    const bool allied = IsAlliedBandBoxSelection();
    if ((m_mode == Mode_MarkSelection || m_mode == Mode_DragBox || m_mode == Mode_PickTarget) &&
        !m_keepAllRanks)
    {
        // Sorts a copy, and stably, so tied candidates keep the order they came in.
        std::vector<Visual*> order(group.begin(), group.end());
        std::stable_sort(order.begin(), order.end(),
                         [this](const Visual* a, const Visual* b) { return Less(a, b); });
        Reorder(group, order);
        // Counts the leading candidates that tie. If A and B tie and C ranks below them, the run
        // stops at 2 and C is erased.
        size_t run = 1;
        while (run < group.size() &&
               CompareFilterCandidates(m_world, EntityOf(group[run - 1]), m_localPlayer,
                                       EntityOf(group[run]), allied) == 0)
        {
            ++run;
        }
        EraseFilterCandidates(run, group.size(), group);
    }
    else if (m_mode == Mode_SameType)
    {
        // The first entry is the reference, so the caller must put the wanted visual at index 0.
        const UIEntity* reference = EntityOf(group[0]);
        for (size_t i = group.size(); i-- > 1;)
        {
            if (!IsSameSelectionGroup(EntityOf(group[i]), reference))
            {
                EraseFilterCandidates(i, i + 1, group);
            }
        }
    }
}

bool NewModEntityFilter::IsExclusive(const VisualGroupTemp& group) const
{
    return group.size() == 1 && IsSingleSelectCandidate(EntityOf(group[0]), m_localPlayer);
}

void NewModEntityFilter::MergeSelection(VisualGroupTemp& current,
                                        const VisualGroupTemp& fresh) const
{
    if (current.empty())
    {
        Assign(current, fresh);
    }
    else if (IsExclusive(current))
    {
        // Picking the same exclusive candidate again deselects it; any other fresh group takes its
        // place.
        if (IsExclusive(fresh) && fresh[0] == current[0])
        {
            current.Clear();
        }
        else
        {
            Assign(current, fresh);
        }
    }
    else if (IsExclusive(fresh))
    {
        Assign(current, fresh);
    }
    else if (std::all_of(fresh.begin(), fresh.end(),
                         [&current](const Visual* visual) { return current.Contains(visual); }))
    {
        // Fresh visuals that are all selected already act as a toggle. CompleteGroup restores
        // living members whose squadmate stays, so a squad leaves only if all its selected members
        // are in `fresh`.
        for (size_t i = 0; i < fresh.size(); ++i)
        {
            current.Remove(fresh[i]);
        }
    }
    else
    {
        for (size_t i = 0; i < fresh.size(); ++i)
        {
            current.Add(fresh[i]);
        }
    }
    CompleteGroup(current);
}

void NewModEntityFilter::CompleteGroup(VisualGroupTemp& group) const
{
    // Changes are gathered first and applied after the loop, which still indexes the group.
    std::vector<Visual*> removals;
    std::vector<Visual*> additions;
    for (size_t i = 0; i < group.size(); ++i)
    {
        const UIEntity* entity = EntityOf(group[i]);
        if (entity == nullptr)
        {
            continue;
        }
        // An entity tied to a strategic point gives way to the point's visual, or is just removed
        // if that visual cannot be found.
        if (const uint32_t point = entity->GetState().strategicPointEntity;
            point != Entity::InvalidID)
        {
            removals.push_back(group[i]);
            if (Visual* visual =
                    m_lookup != nullptr ? VisualOf(m_lookup->FindUIEntity(point)) : nullptr)
            {
                additions.push_back(visual);
            }
            continue;
        }
        const UISquad* squad = entity->GetSquad();
        if (squad == nullptr)
        {
            continue;
        }
        // A group of one visual is spared, so such a squad's member can still be picked alone.
        if (group.size() > 1 && m_unconscious && m_unconscious(squad->GetID()))
        {
            removals.push_back(group[i]);
            continue;
        }
        for (const UIEntity* member : squad->GetMembers())
        {
            Visual* visual = VisualOf(member);
            if (member != entity && visual != nullptr &&
                (member->GetState().flags & kFlagAlive) != 0)
            {
                additions.push_back(visual);
            }
        }
    }
    for (const Visual* visual : removals)
    {
        const auto at = std::find(group.begin(), group.end(), visual);
        if (at != group.end())
        {
            const auto index = static_cast<size_t>(at - group.begin());
            EraseFilterCandidates(index, index + 1, group);
        }
    }
    for (Visual* visual : additions)
    {
        group.Add(visual);
    }
}
