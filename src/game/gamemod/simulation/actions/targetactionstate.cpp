/*
 * Finds the squads and entities an area action applies to and runs its sub-actions on them. Each
 * update counts a tick, may move the centre and gather again, starts the sub-actions on ids the
 * previous gathering did not have, and then updates the running children, dropping those whose
 * target no longer qualifies. Squads and entities are remembered by id and looked up when needed,
 * so one that has vanished is noticed. The owner is kept as a separate copy, which decides how
 * children start, what counts as "self" and whether children are validated again.
 */
#include "game/gamemod/simulation/actions/targetactionstate.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/format.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/actions/areainfoutil.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/targetaction.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
// A linear search for short, unsorted lists, such as the squads found so far; ContainsSorted
// serves the larger comparisons.
bool Contains(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The ids ascending, for lookups over a whole gathering.
std::vector<uint32_t> Sorted(std::vector<uint32_t> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The list must be ascending, as Sorted returns it.
bool ContainsSorted(const std::vector<uint32_t>& sorted, uint32_t id)
{
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

// Calls `added` for each id of `found` that `known` lacks, in the order of `found`. An area
// search finds in ascending id order and the known ids were found so too: then one merge walk
// answers, with no search per id.
template <typename Added>
void ForEachNewID(const std::vector<uint32_t>& found, const std::vector<uint32_t>& known,
                  Added&& added)
{
    // A lasting area over the same entities finds just the known ones again.
    if (found == known)
    {
        return;
    }
    // Squad ids can be out of order even when entities are not: entities 1 and 2 in squads 9 and 4
    // give the list 9, 4. The merge walk would misjudge such lists, so they go through a sorted
    // copy.
    if (!std::is_sorted(found.begin(), found.end()) || !std::is_sorted(known.begin(), known.end()))
    {
        const std::vector<uint32_t> sorted = Sorted(known);
        for (uint32_t id : found)
        {
            if (!ContainsSorted(sorted, id))
            {
                added(id);
            }
        }
        return;
    }
    auto next = known.begin();
    for (uint32_t id : found)
    {
        // The position in the known ids only moves forward. With known 3, 5, 8 and found 3, 6, 8,
        // id 3 matches, 6 skips past 5, meets 8 and is added, and 8 matches.
        while (next != known.end() && *next < id)
        {
            ++next;
        }
        if (next == known.end() || *next != id)
        {
            added(id);
        }
    }
}

// For a gathering that prefers squads: the entity's squad, when it has one that exists, is added
// to `squads` (once) in place of the entity.
bool TakeSquadOf(const Entity& entity, std::vector<uint32_t>& squads)
{
    const uint32_t squadID = entity.GetSquadID();
    // False tells the caller to keep the entity itself, so an entity without a living squad record
    // is not lost from the gathering.
    if (squadID == Squad::InvalidID || g_World->GetSquadFromID(squadID) == nullptr)
    {
        return false;
    }
    // Several members usually lead to the same squad. True is returned for the repeats too, or
    // they would be added as single entities beside their squad.
    if (!Contains(squads, squadID))
    {
        squads.push_back(squadID);
    }
    return true;
}

// Whether an entity is the owner itself, one of its squad's or one of its player's, for an owner
// of that kind (as its target answers it) and id.
bool IsSelfOf(Target::Kind ownerKind, uint32_t ownerID, const Entity& entity)
{
    switch (ownerKind)
    {
        case Target::TK_Entity:
            return entity.GetID() == ownerID;
        case Target::TK_Squad:
            return entity.GetSquadID() == ownerID;
        case Target::TK_Player:
            return entity.GetOwnerID() == ownerID;
        default:
            return false;
    }
}

// The area search of the state, in one pass over each candidate: living, spawned entities of
// the entity type to choose (when one is set), other than the owner's own (with exclude self),
// that the validation accepts for the owner. The cheap tests come first; the "all" validation
// is not asked, it passes every entity that exists. It asks the collision query for every
// attribute bit; the narrower masks of TargetActionAreaFunctor need the game's player
// relationships, which live above this layer, and would only leave out candidates the
// validation refuses anyway.
class GatherFunctor final : public AreaInfoUtil::Functor
{
public:
    // The description must have a validation, because it is read here without a test; Gather
    // checks that first. The functor keeps a reference to the description and is meant for one
    // search.
    GatherFunctor(const TargetAction& info, const Target& ownerCopy)
        : m_info(info),
          m_owner(TargetAsOwner(ownerCopy)),
          m_ownerKind(ownerCopy.GetKind()),
          m_ownerID(ownerCopy.GetObjectID()),
          m_entityType(info.entityTypeToChoose),
          m_excludeSelf(info.excludeSelf),
          m_acceptsAll(info.validation->GetValidationType() == TV_All)
    {
    }
    bool Accept(const Entity* entity) const override
    {
        if (entity == nullptr || !entity->IsAliveAndSpawned())
        {
            return false;
        }
        // The blueprint must be the very same one; the pointers are compared.
        if (m_entityType != nullptr && entity->GetBlueprint() != m_entityType)
        {
            return false;
        }
        if (m_excludeSelf && IsSelfOf(m_ownerKind, m_ownerID, *entity))
        {
            return false;
        }
        if (m_acceptsAll)
        {
            return true;
        }
        Target target;
        target.SetEntity(*entity);
        return m_info.validation->Check(m_owner, target);
    }
    uint32_t GetQueryMask() const override { return 0xFFFFFFFFu; }

private:
    const TargetAction& m_info;
    ConstOwnerPointer m_owner;
    // Asked once for the whole search:
    Target::Kind m_ownerKind;
    uint32_t m_ownerID;
    const PropertyBagGroup* m_entityType;
    bool m_excludeSelf;
    bool m_acceptsAll;
};

// The mark is set on a copy, as the caller's target is const and must stay as it was.
Target MarkedCopy(const Target& target)
{
    Target copy = target;
    copy.SetMark(1);
    return copy;
}
}  // namespace

TargetActionState::TargetActionState(const Target& owner, const Target& target,
                                     const ActionExecuteContext& context, const TargetAction& info)
    : ActionState(owner, MarkedCopy(target)), m_info(info), m_context(context)
{
    // An owner of another kind leaves the copy empty, which sends StartChildren down the no-owner
    // path.
    if (Target::IsObjectKind(owner.GetKind()))
    {
        m_ownerCopy = owner;
    }
    const Target::Kind kind = target.GetKind();
    // Noted now because the target's kind can change later; TargetIsLost needs to know that it
    // once was an entity or squad.
    m_targetWasObject = kind == Target::TK_Entity || kind == Target::TK_Squad;
    const Target source = FunctionalActions::GetContextDirectionTarget(context);
    // A direction in the context is the starting heading of the area. RefreshCentre replaces it
    // for an entity target unless useDirection is set.
    if (source.GetKind() == Target::TK_Direction)
    {
        m_direction = source.GetPosition();
    }
}

TargetActionState::~TargetActionState()
{
    m_children.Clear();
}

// ReadState must read the same values in the same order. The description is not written;
// RestoreRunning supplies it when the state is rebuilt.
void TargetActionState::SaveState(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(m_ticks);
    WriteSavedIDs(out, m_squads);
    WriteSavedIDs(out, m_entities);
    WriteSavedPoint(out, m_centre);
    WriteSavedPoint(out, m_direction);
    WriteSavedTarget(out, m_ownerCopy);
    out.WriteBool(m_targetWasObject);
    m_context.Save(chunky);
    m_children.Save(chunky);
}

void TargetActionState::ReadState(fs::Chunky& chunky)
{
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Everything is read into locals and checked before a member changes, so damaged data leaves
    // this state as it was.
    const int32_t ticks = in.ReadInt32();
    std::vector<uint32_t> squads = ReadSavedIDs(chunky, "TargetActionState squads", true);
    std::vector<uint32_t> entities = ReadSavedIDs(chunky, "TargetActionState entities", true);
    const Math::Vector3f centre = ReadSavedPoint(in);
    const Math::Vector3f direction = ReadSavedPoint(in);
    const Target ownerCopy = ReadSavedTarget(in, "TargetActionState");
    // Written as a bool but read as a byte, so that a value other than 0 or 1 can be recognised as
    // damage.
    const uint8_t targetWasObject = in.ReadUInt8();
    ActionExecuteContext context = ActionExecuteContext::ReadSaved(chunky);
    ActionUpdater children;
    children.Load(chunky);
    if (ticks < 0 || targetWasObject > 1 || !IsFinitePoint(centre) || !IsFinitePoint(direction))
    {
        // The loaded children were never taken over by this state, so they are discarded without
        // running their stop handling.
        children.DropWithoutStopping();
        throw fs::Chunky::Exception("TargetActionState: damaged state");
    }
    m_ticks = ticks;
    m_squads = std::move(squads);
    m_entities = std::move(entities);
    m_centre = centre;
    m_direction = direction;
    m_ownerCopy = ownerCopy;
    m_targetWasObject = targetWasObject == 1;
    m_context = context;
    m_children.TakeGroupsFrom(children);
}

// Ids that no longer resolve are skipped, so the result can be shorter than the stored list;
// without a world it is empty.
std::vector<Squad*> TargetActionState::GetCurrentSquads() const
{
    std::vector<Squad*> squads;
    for (uint32_t id : m_squads)
    {
        if (Squad* squad = g_World != nullptr ? g_World->GetSquadFromID(id) : nullptr)
        {
            squads.push_back(squad);
        }
    }
    return squads;
}

std::vector<Entity*> TargetActionState::GetCurrentEntities() const
{
    std::vector<Entity*> entities;
    for (uint32_t id : m_entities)
    {
        if (Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr)
        {
            entities.push_back(entity);
        }
    }
    return entities;
}

bool TargetActionState::TargetIsLost() const
{
    // Only an unbounded state is ended this way, as neither a duration nor its creator would end
    // it. Other states carry on after losing their target.
    if (!m_targetWasObject || !m_info.RunsUnbounded())
    {
        return false;
    }
    const Target& target = GetTarget();
    switch (target.GetKind())
    {
        case Target::TK_Entity:
            return !IsEntityAliveAndSpawned(target.GetEntity());
        case Target::TK_Squad:
            return !IsAnySquadMemberAlive(target.GetSquad());
        // The target started as an entity or squad, so any other kind now means that the object is
        // gone.
        default:
            return true;
    }
}

bool TargetActionState::Update()
{
    // Tested before the tick is counted, so a duration of 3 gives exactly three working updates
    // and the fourth returns false. A duration of 0 sets no limit.
    if (m_info.duration != 0 && m_ticks >= m_info.duration)
    {
        return false;
    }
    if (TargetIsLost())
    {
        return false;
    }
    ++m_ticks;
    const bool first = m_ticks == 1;
    if (m_info.recalculateTargets)
    {
        // A stationary area keeps the centre and direction of the first update but still gathers
        // every time, so it picks up whoever walks in.
        if (first || !m_info.stationary)
        {
            if (!RefreshCentre())
            {
                return false;
            }
        }
        Gather();
    }
    else if (first)
    {
        if (!RefreshCentre())
        {
            return false;
        }
        Gather();
    }
    RunChildren();
    // A recalculating state stays alive with no children, since newcomers may still arrive.
    // Otherwise it ends with its last child, or at once if none was started.
    return m_info.recalculateTargets || !m_children.IsEmpty();
}

bool TargetActionState::RefreshCentre()
{
    const Target& target = GetTarget();
    const Target::Kind kind = target.GetKind();
    // These kinds give no place to search around, and the caller ends the state on false.
    if (kind == Target::TK_None || kind == Target::TK_Direction || kind == Target::TK_Player)
    {
        return false;
    }
    m_centre = target.GetPosition();
    // Squad and position targets have no heading taken here, so the area keeps the direction from
    // the context.
    if (!m_info.useDirection && kind == Target::TK_Entity)
    {
        const Math::Vector3f& heading = target.GetEntity()->GetHeading();
        // The vertical part is dropped, so the area's direction stays level when the entity is
        // tilted.
        m_direction = {heading.x, 0.0f, heading.z};
    }
    return true;
}

bool TargetActionState::IsSelf(const Entity& entity) const
{
    return IsSelfOf(m_ownerCopy.GetKind(), m_ownerCopy.GetObjectID(), entity);
}

// Used for a squad that is itself the target. An entity owner counts its whole squad as self here,
// whereas the area search leaves out only the owner entity.
bool TargetActionState::IsSelf(const Squad& squad) const
{
    switch (m_ownerCopy.GetKind())
    {
        case Target::TK_Entity:
        {
            const Entity* owner = m_ownerCopy.GetEntity();
            return owner != nullptr && owner->GetSquadID() == squad.GetID();
        }
        case Target::TK_Squad:
            return squad.GetID() == m_ownerCopy.GetObjectID();
        case Target::TK_Player:
            return squad.GetOwnerID() == m_ownerCopy.GetObjectID();
        default:
            return false;
    }
}

void TargetActionState::StartChildren(const Target& target)
{
    // The stored copy is used rather than the state's owner, so a state that began without a
    // usable owner starts all its children the same way.
    if (Target::IsObjectKind(m_ownerCopy.GetKind()))
    {
        m_children.AddActionList(m_info.subactions, TargetAsOwner(m_ownerCopy), target, m_context,
                                 3);
    }
    else
    {
        m_children.AddActionListNoOwner(m_info.subactions, target);
    }
}

void TargetActionState::Gather()
{
    // The new sets are built in lists the state keeps, so a gathering allocates nothing once
    // they have grown.
    std::vector<uint32_t>& squads = m_gatheredSquads;
    std::vector<uint32_t>& entities = m_gatheredEntities;
    squads.clear();
    entities.clear();
    const Target& target = GetTarget();
    if (m_info.area != nullptr && m_info.validation != nullptr)
    {
        float fraction = 1.0f;
        if (m_info.sweepMode != SM_None && m_info.duration > 0)
        {
            // The tick was counted before this, so a duration of 4 gives 0.25, 0.5, 0.75 and 1.
            // Dividing as integers would give 0 until the last tick.
            fraction = static_cast<float>(m_ticks) / static_cast<float>(m_info.duration);
        }
        // The functor keeps only the entities this gathering takes; each one is sorted into
        // its squad or the entities as the search finds it.
        const GatherFunctor functor(m_info, m_ownerCopy);
        const bool preferSquads = m_info.preferSquads;
        VisitEntitiesInArea(m_centre, *m_info.area, m_direction, functor, m_info.sweepMode, 0.0f,
                            fraction,
                            [&squads, &entities, preferSquads](const Entity* entity)
                            {
                                // TakeSquadOf runs only when squads are preferred, and adds the
                                // squad itself; the entity is listed just when that did not
                                // happen.
                                if (!preferSquads || !TakeSquadOf(*entity, squads))
                                {
                                    entities.push_back(entity->GetID());
                                }
                            });
    }
    else if (target.GetKind() == Target::TK_Squad)
    {
        if (!(m_info.excludeSelf && IsSelf(*target.GetSquad())))
        {
            squads.push_back(target.GetObjectID());
        }
    }
    else if (target.GetKind() == Target::TK_Entity)
    {
        if (!(m_info.excludeSelf && IsSelf(*target.GetEntity())))
        {
            entities.push_back(target.GetObjectID());
        }
    }

    // Compared with the previous gathering only, so a squad that left and came back is new again
    // and gets its sub-actions a second time.
    ForEachNewID(squads, m_squads,
                 [this](uint32_t id)
                 {
                     Target child;
                     child.SetSquad(*g_World->GetSquadFromID(id));
                     StartChildren(child);
                 });
    ForEachNewID(entities, m_entities,
                 [this](uint32_t id)
                 {
                     Entity* entity = g_World->GetEntityFromID(id);
                     // Looked up again because the sub-actions of the squads and of earlier
                     // entities have been started since the search, and may have killed or removed
                     // this one.
                     if (entity != nullptr && entity->IsAliveAndSpawned())
                     {
                         Target child;
                         child.SetEntity(*entity);
                         StartChildren(child);
                     }
                 });
    // Must follow both comparisons, which read the old ids. Everything found is remembered, not
    // just the newcomers, and the swapped-out lists are cleared and reused by the next gathering.
    m_squads.swap(squads);
    m_entities.swap(entities);
}

// The filter RunChildren applies to each child: false means that its target is gone, has left the
// area or no longer passes the validation.
bool TargetActionState::KeepsChild(const Action& child)
{
    const Target& target = child.GetTarget();
    const Target::Kind kind = target.GetKind();
    if (kind == Target::TK_None || kind == Target::TK_Invalid)
    {
        return false;
    }
    // A state that gathers only once lets its children run on after their targets leave the area.
    if (m_info.recalculateTargets && m_info.area != nullptr)
    {
        if (kind == Target::TK_Entity)
        {
            const Entity& entity = *target.GetEntity();
            // The whole area is tested, not the part a sweep has reached, so a child is not
            // dropped for the sweep's progress.
            if (!IsEntityInArea(m_centre, m_direction, *m_info.area, entity))
            {
                // Forgetting the id makes the entity a newcomer if a later gathering finds it
                // again.
                m_entities.erase(std::remove(m_entities.begin(), m_entities.end(), entity.GetID()),
                                 m_entities.end());
                return false;
            }
        }
        else if (kind == Target::TK_Squad)
        {
            bool inside = false;
            // One member inside the area is enough to keep the child of a whole squad.
            for (const Entity* member : GetSquadMembers(target.GetSquad(), false))
            {
                if (IsEntityInArea(m_centre, m_direction, *m_info.area, *member))
                {
                    inside = true;
                    break;
                }
            }
            if (!inside)
            {
                return false;
            }
        }
    }
    // The validation judges a target in relation to an owner, so without one the child is kept.
    // With one it is asked on every update, and a target that stops qualifying loses its child.
    if (m_ownerCopy.GetKind() != Target::TK_None && m_ownerCopy.GetKind() != Target::TK_Invalid &&
        m_info.validation != nullptr)
    {
        return m_info.validation->Check(TargetAsOwner(m_ownerCopy), target);
    }
    return true;
}

void TargetActionState::RunChildren()
{
    // Update calls this after gathering, so the filter sees the current centre, and children
    // started in this update are run in it too.
    m_children.UpdateFiltered([this](const Action& child) { return KeepsChild(child); });
}

// Tests only life and the validation: the area, the entity type and exclude_self are not
// considered. Without a validation every living, spawned entity passes.
bool TargetActionState::AcceptsEntity(const Entity* entity) const
{
    if (entity == nullptr || !entity->IsAliveAndSpawned())
    {
        return false;
    }
    if (m_info.validation == nullptr)
    {
        return true;
    }
    Target target;
    target.SetEntity(*entity);
    const Entity* owner =
        m_ownerCopy.GetKind() == Target::TK_Entity ? m_ownerCopy.GetEntity() : nullptr;
    return m_info.validation->Check(ConstOwnerPointer(owner), target);
}

void TargetActionState::AppendDebugDetails(std::string& text) const
{
    // The counts cover only the squads and entities that still exist, so they can be lower than
    // the number of stored ids.
    text += db::Format("(Ticks:%d) (SquadTgt:%d) (EntTgt:%d)\n", m_ticks,
                       static_cast<int32_t>(GetCurrentSquads().size()),
                       static_cast<int32_t>(GetCurrentEntities().size()));
    text += "ChildActions:\n";
    m_children.GetDebugString(text);
}
