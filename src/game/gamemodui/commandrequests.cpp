/*
 * Turns interface orders into stored requests and later into calls on the command proxy. The
 * context's post methods check the entity ids, read the queue key and hand over to the queue,
 * which copies ids and target into one of four lists under its mutex. Flush walks those lists,
 * looks each id up again in the world it is given, and issues what still resolves.
 * CollectCommandEntities and BuildCursorTarget touch no queue state; they work out the ids and the
 * target that a post method can then be given.
 */
#include "game/gamemodui/commandrequests.h"

#include <algorithm>
#include <mutex>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/platform/input.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/gamemodui/uigroups.h"
#include "game/gamemodui/uiplayer.h"
#include "game/gamemodui/uisquad.h"

namespace
{
// The entities of the ids that the world still has; ids it lost are skipped.
std::vector<const Entity*> ResolveEntityIDs(const World* world, const std::vector<uint32_t>& ids)
{
    std::vector<const Entity*> entities;
    // Without a world no id resolves, so Flush issues nothing in that case yet still empties its
    // lists.
    if (world == nullptr)
    {
        return entities;
    }
    for (const uint32_t id : ids)
    {
        if (const Entity* entity = world->GetEntityFromID(id))
        {
            entities.push_back(entity);
        }
    }
    return entities;
}
}  // namespace

CommandRequestTarget CommandRequestTarget::From(const ConstUITarget& target)
{
    // Starts as kind kNone and changes only once a case has something to store. A kEntity or
    // kSquad target whose pointer is null therefore comes out as kNone and fails IsValid, rather
    // than carrying a kind with a meaningless id.
    CommandRequestTarget out;
    switch (target.GetKind())
    {
        case ConstUITarget::kPosition:
            out.kind = ConstUITarget::kPosition;
            out.point = target.GetPosition();
            break;
        case ConstUITarget::kEntity:
            if (const UIEntity* entity = target.GetUIEntity())
            {
                out.kind = ConstUITarget::kEntity;
                out.id = entity->GetID();
            }
            break;
        case ConstUITarget::kSquad:
            if (const UISquad* squad = target.GetUISquad())
            {
                out.kind = ConstUITarget::kSquad;
                out.id = squad->GetID();
            }
            break;
        default:
            break;
    }
    return out;
}

bool CommandRequestTarget::IsValid() const
{
    return kind == ConstUITarget::kPosition || kind == ConstUITarget::kEntity ||
           kind == ConstUITarget::kSquad;
}

bool CommandRequestTarget::Resolve(const World* world, Target& out) const
{
    // The reset comes first because the branches below set `out` only on success. A caller's
    // earlier target would otherwise survive a failed lookup and make IsSet answer true.
    out.Reset();
    if (kind == ConstUITarget::kPosition)
    {
        out.SetPosition(point);
    }
    else if (kind == ConstUITarget::kEntity)
    {
        if (const Entity* entity = GetLiveEntityById(id, world))
        {
            out.SetEntity(*entity);
        }
    }
    else if (kind == ConstUITarget::kSquad)
    {
        const Squad* squad = GetSquadById(id, world);
        // A squad can still be found by id after its last member is gone; it then counts as no
        // target.
        if (squad != nullptr && squad->GetMemberCount() != 0)
        {
            out.SetSquad(*squad);
        }
    }
    return out.IsSet();
}

bool CommandRequestQueue::PostTarget(std::span<const uint32_t> entityIDs,
                                     const ConstUITarget& target, bool queued)
{
    // Converted before the lock is taken, so the interface's objects are read outside it and only
    // the finished copy is stored.
    const CommandRequestTarget kept = CommandRequestTarget::From(target);
    if (entityIDs.empty() || !kept.IsValid())
    {
        return false;
    }
    std::lock_guard lock(m_mutex);
    // Copies the ids out of the span, so the caller's array may change or go away as soon as this
    // returns.
    m_targets.push_back({{entityIDs.begin(), entityIDs.end()}, kept, queued});
    return true;
}

bool CommandRequestQueue::PostMove(std::span<const uint32_t> entityIDs,
                                   const Math::Vector3f& position, const Math::Vector3f& facing,
                                   bool facingOnly, bool queued)
{
    if (entityIDs.empty())
    {
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_moves.push_back({{entityIDs.begin(), entityIDs.end()}, position, facing, facingOnly, queued});
    return true;
}

bool CommandRequestQueue::PostAim(std::span<const uint32_t> entityIDs, const ConstUITarget& first,
                                  const ConstUITarget& second, bool queued)
{
    if (entityIDs.empty())
    {
        return false;
    }
    std::lock_guard lock(m_mutex);
    // Unlike PostTarget, neither target is checked here: an aim may be stored with one or both of
    // them as kNone, and the return value tells only that there were entities.
    m_aims.push_back({{entityIDs.begin(), entityIDs.end()},
                      CommandRequestTarget::From(first),
                      CommandRequestTarget::From(second),
                      queued});
    return true;
}

bool CommandRequestQueue::PostShoot(std::span<const uint32_t> entityIDs, uint8_t shot, bool queued)
{
    if (entityIDs.empty())
    {
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_shoots.push_back({{entityIDs.begin(), entityIDs.end()}, shot, queued});
    return true;
}

void CommandRequestQueue::Flush(const World* world, const Player* player, CommandIssueProxy& proxy)
{
    // Held across the proxy calls as well. The mutex is recursive, so a call that posts from this
    // same thread gets through, while other threads wait until the flush ends.
    std::lock_guard lock(m_mutex);
    // Appending to a std::list leaves its iterators valid, so a request posted to this list during
    // the loop is still reached before the clear. One posted to a list already flushed, such as a
    // target posted while moves are issued, waits for the next flush.
    for (const TargetRequest& request : m_targets)
    {
        const std::vector<const Entity*> entities = ResolveEntityIDs(world, request.entityIDs);
        Target target;
        // Both parts must survive. With ids 4, 5 and 6 where 5 is gone, the order goes out for 4
        // and 6; if the target is gone, it is dropped for all of them.
        if (!entities.empty() && request.target.Resolve(world, target))
        {
            proxy.IssueDefaultAction(entities, target, player, request.queued);
        }
    }
    m_targets.clear();
    for (const MoveRequest& request : m_moves)
    {
        const std::vector<const Entity*> entities = ResolveEntityIDs(world, request.entityIDs);
        if (!entities.empty())
        {
            proxy.IssueMove(entities, request.position, request.facing, player, request.facingOnly,
                            request.queued);
        }
    }
    m_moves.clear();
    for (const AimRequest& request : m_aims)
    {
        const std::vector<const Entity*> entities = ResolveEntityIDs(world, request.entityIDs);
        if (!entities.empty())
        {
            Target first;
            Target second;
            // The results are ignored on purpose of the call's shape: Resolve leaves a lost target
            // reset, and the aim is issued with it unset as long as one entity remains.
            request.first.Resolve(world, first);
            request.second.Resolve(world, second);
            proxy.IssueDirectControlAim(entities, first, second, request.queued);
        }
    }
    m_aims.clear();
    for (const ShootRequest& request : m_shoots)
    {
        const std::vector<const Entity*> entities = ResolveEntityIDs(world, request.entityIDs);
        if (!entities.empty())
        {
            // The stored byte becomes a yes or no here: 0 gives false, while 1 and 2 both give
            // true.
            proxy.IssueDirectControlShoot(entities, request.shot != 0, request.queued);
        }
    }
    m_shoots.clear();
}

size_t CommandRequestQueue::GetCount() const
{
    // One lock covers all four sizes, so the sum is a single moment's count; two targets and one
    // move give 3.
    std::lock_guard lock(m_mutex);
    return m_targets.size() + m_moves.size() + m_aims.size() + m_shoots.size();
}

void CommandRequestQueue::Clear()
{
    std::lock_guard lock(m_mutex);
    m_targets.clear();
    m_moves.clear();
    m_aims.clear();
    m_shoots.clear();
}

// Runs before each store. `queued` is written only on success, and the key is read now rather than
// at flush, so each request keeps the key state of the moment it was posted.
bool CommandRequestContext::Prepare(std::span<const uint32_t> entityIDs, bool& queued)
{
    if (entityIDs.empty())
    {
        return false;
    }
    if (m_previewReady != nullptr)
    {
        // Atomic because the flag is shared through a pointer the context does not own; the old
        // value is not needed.
        m_previewReady->exchange(0);
    }
    queued = Plat::Input::IsKeyPressed(static_cast<Plat::InputKey>(CommandRequestQueue::kQueueKey));
    return true;
}

bool CommandRequestContext::PostTargetCommand(std::span<const uint32_t> entityIDs,
                                              const ConstUITarget& target)
{
    bool queued = false;
    // The target is tested before Prepare, so a click on nothing valid leaves the preview's flag
    // untouched.
    if (!CommandRequestTarget::From(target).IsValid() || !Prepare(entityIDs, queued))
    {
        return false;
    }
    return m_queue.PostTarget(entityIDs, target, queued);
}

bool CommandRequestContext::PostMoveCommand(std::span<const uint32_t> entityIDs,
                                            const Math::Vector3f& position,
                                            const Math::Vector3f& facing, bool facingOnly)
{
    bool queued = false;
    // The short circuit matters: PostMove takes `queued` by value and must see it after Prepare
    // has filled it in.
    return Prepare(entityIDs, queued) &&
           m_queue.PostMove(entityIDs, position, facing, facingOnly, queued);
}

bool CommandRequestContext::PostAimCommand(std::span<const uint32_t> entityIDs,
                                           const ConstUITarget& first, const ConstUITarget& second)
{
    bool queued = false;
    return Prepare(entityIDs, queued) && m_queue.PostAim(entityIDs, first, second, queued);
}

bool CommandRequestContext::PostShootCommand(std::span<const uint32_t> entityIDs, uint8_t shot)
{
    bool queued = false;
    return Prepare(entityIDs, queued) && m_queue.PostShoot(entityIDs, shot, queued);
}

std::vector<uint32_t> CommandRequestContext::CollectCommandEntities(
    const Player* localPlayer, const ConstUIEntityGroupTemp& selected,
    const ConstUISquadGroupTemp* subSelectedSquads, bool heroOnly, const UISquad* heroSquad)
{
    std::vector<uint32_t> ids;
    if (localPlayer == nullptr || localPlayer->IsOutOfGame())
    {
        return ids;
    }
    // Owners are compared by player id. The search through `ids` drops repeats and keeps
    // first-seen order, so entities 7, 9, 7 give 7, 9; its cost grows with the square of the
    // number kept.
    const auto keep = [&](const UIEntity* entity)
    {
        if (entity != nullptr && entity->GetOwner() != nullptr &&
            entity->GetOwner()->GetID() == localPlayer->GetID() &&
            entity->GetState().controllable != 0 &&
            std::find(ids.begin(), ids.end(), entity->GetID()) == ids.end())
        {
            ids.push_back(entity->GetID());
        }
    };
    const auto keepMembers = [&](const UISquad* squad)
    {
        if (squad != nullptr)
        {
            for (const UIEntity* member : squad->GetMembers())
            {
                keep(member);
            }
        }
    };
    if (heroOnly)
    {
        keepMembers(heroSquad);
    }
    else if (subSelectedSquads != nullptr)
    {
        for (const UISquad* squad : *subSelectedSquads)
        {
            keepMembers(squad);
        }
    }
    else
    {
        for (const UIEntity* entity : selected)
        {
            keep(entity);
        }
    }
    return ids;
}

bool CommandRequestContext::BuildCursorTarget(UIEntity* hovered, const World* world,
                                              const Math::Vector3f* ground, UITarget& target)
{
    const auto targetGround = [&]
    {
        if (ground != nullptr)
        {
            target.SetPosition(*ground);
        }
        else
        {
            target.SetNone();
        }
    };
    if (hovered == nullptr)
    {
        targetGround();
    }
    else if (UISquad* squad = hovered->GetSquad())
    {
        // When the squad has no members, `target` keeps what the caller passed in, and the final
        // check judges that old value.
        if (!squad->GetMembers().empty())
        {
            target.SetSquad(squad);
        }
    }
    else
    {
        // The walkable test needs the simulation's entity. If it is no longer live, `blueprint` is
        // null, the ground branch is skipped and the interface's own state below decides.
        const Entity* entity = GetLiveEntityById(hovered->GetID(), world);
        const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
        const TypeExtInfo* type = blueprint != nullptr ? QueryTypeExtInfo(*blueprint) : nullptr;
        constexpr uint32_t kShown = 0x18;
        // A missing type info counts as not being a headquarters, so it does not stop a walkable
        // structure from giving the ground.
        if (blueprint != nullptr && QueryWalkableSurfaceExtInfo(*blueprint) != nullptr &&
            QueryHoldExtInfo(*blueprint) == nullptr && (type == nullptr || !type->IsHQ()))
        {
            targetGround();
        }
        else if ((hovered->GetState().flags & kShown) == kShown)
        {
            const PropertyBagGroup* shown = hovered->GetBlueprint();
            const UIExtInfo* ui = shown != nullptr ? QueryUIExtInfo(*shown) : nullptr;
            if (ui != nullptr && ui->selectionType != 0)
            {
                target.SetEntity(hovered);
            }
            else
            {
                target.SetPosition(hovered->GetPosition());
            }
        }
    }
    // Uses the same conversion as posting, so true here means PostTargetCommand will accept this
    // target as long as there are entities and the target has not changed.
    return CommandRequestTarget::From(target).IsValid();
}
