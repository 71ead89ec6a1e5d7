/*
 * Turns pointer events into aim and shoot requests for the selected units. OnInput picks one of
 * three senders by event type, and ForEachDirectControlEntity calls it once for each unit that
 * qualifies. The sender narrows the order to that unit's id through OrderIDs and posts it to the
 * request context. The selection, local player and request context are read from the shared world
 * view context at each event, so a change there takes effect at once.
 */
#include "game/gamemodui/bindings/directcontrolsm.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/player.h"
#include "game/gamemodui/bindings/worldviewcontext.h"
#include "game/gamemodui/commandrequests.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uiplayer.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uitarget.h"

namespace
{
// Spawned and shown.
constexpr uint32_t kSpawnedAndShown = 0x18;

// Compares player ids, because the UI's owner object and the engine's player are different types.
// A unit without an owner belongs to nobody.
bool IsOwnedBy(const UIEntity& entity, const Player& player)
{
    return entity.GetOwner() != nullptr && entity.GetOwner()->GetID() == player.GetID();
}
}  // namespace

DirectControlSM::DirectControlSM(const WorldViewContext& context) : m_context(context) {}

bool DirectControlSM::GetHoveredUIEntity(UIEntity*& entity) const
{
    entity = WorldView::GetHoveredUIEntity(m_context.selection);
    return entity != nullptr;
}

bool DirectControlSM::IsOverOwnUnit() const
{
    UIEntity* hovered = nullptr;
    // The null test comes first, as the player is dereferenced last.
    return m_context.localPlayer != nullptr && GetHoveredUIEntity(hovered) &&
           IsOwnedBy(*hovered, *m_context.localPlayer);
}

bool DirectControlSM::OnInput(const Plat::InputEvent& event)
{
    const auto aim = [this](const Plat::InputEvent& e, const UIEntity& entity,
                            CommandRequestContext* requests) { SendAim(e, entity, requests); };
    const auto press = [this](const Plat::InputEvent& e, const UIEntity& entity,
                              CommandRequestContext* requests) { SendPress(e, entity, requests); };
    const auto release =
        [this](const Plat::InputEvent& e, const UIEntity& entity, CommandRequestContext* requests)
    { SendRelease(e, entity, requests); };
    if (event.type == Plat::InputEvent_MouseMove)
    {
        // Over an own unit the move is not consumed and no aim is sent, which leaves the event
        // free for other handling such as selection. Moves are dealt with before the key test
        // below, so that test cannot reject them.
        return !IsOverOwnUnit() && ForEachDirectControlEntity(event, aim);
    }
    if (event.key != Plat::Key_MouseLeft)
    {
        return false;
    }
    // A double-click fires like a press, so the second of two quick clicks is not lost.
    if (event.type == Plat::InputEvent_KeyPress || event.type == Plat::InputEvent_DoubleClick)
    {
        return !IsOverOwnUnit() && ForEachDirectControlEntity(event, press);
    }
    if (event.type == Plat::InputEvent_KeyRelease)
    {
        // No own-unit test here, unlike for the press: firing that began elsewhere has to stop
        // even if the pointer has since moved onto an own unit.
        return ForEachDirectControlEntity(event, release);
    }
    return false;
}

bool DirectControlSM::ForEachDirectControlEntity(const Plat::InputEvent& event,
                                                 const EntityCallback& callback) const
{
    const NewSelectionCL* selection = m_context.selection;
    const Player* local = m_context.localPlayer;
    if (local == nullptr || selection == nullptr || selection->GetSelectedUIEntities().empty())
    {
        return false;
    }
    const ConstUIEntityGroupObs& selected = selection->GetSelectedUIEntities();
    // One unit of another player in the selection turns direct control off for all of it. The
    // empty case is ruled out above, since all_of is true for an empty range.
    if (!std::all_of(selected.begin(), selected.end(),
                     [local](const UIEntity* entity) { return IsOwnedBy(*entity, *local); }))
    {
        return false;
    }
    bool found = false;
    for (const UISquad* squad : selection->GetSelectedUISquads())
    {
        if (!selection->IsSquadSelected(squad))
        {
            continue;
        }
        for (const UIEntity* member : squad->GetMembers())
        {
            if (member == nullptr)
            {
                continue;
            }
            const UIEntityState& state = member->GetState();
            // Both bits must be set: flags of 0x10 alone give 0x10 & 0x18 = 0x10, which is not
            // 0x18, so the unit is passed over.
            if ((state.flags & kSpawnedAndShown) == kSpawnedAndShown && state.directFireReady != 0)
            {
                callback(event, *member, m_context.requests);
                // Records that a unit qualified, not that a request went out; the senders can
                // still return without posting. The event counts as consumed either way.
                found = true;
            }
        }
    }
    return found;
}

// Narrows the order to one unit. If that unit is not among those that may be commanded, the list
// is empty, and the senders still post the request with it.
std::vector<uint32_t> DirectControlSM::OrderIDs(const UIEntity& entity) const
{
    const std::vector<uint32_t> commanded = m_context.CommandEntities();
    if (std::find(commanded.begin(), commanded.end(), entity.GetID()) == commanded.end())
    {
        return {};
    }
    return {entity.GetID()};
}

void DirectControlSM::SendAim(const Plat::InputEvent& /*event*/, const UIEntity& entity,
                              CommandRequestContext* requests) const
{
    Math::Vector3f point;
    // Aiming needs a world point, so nothing is posted when the pointer picks none.
    if (entity.GetOwner() == nullptr || requests == nullptr ||
        !WorldView::PickWorldPoint(m_context.selection, point))
    {
        return;
    }
    // Stays a default target when no unit is under the pointer; the request then carries the world
    // point alone.
    UITarget onEntity;
    UIEntity* hovered = nullptr;
    if (GetHoveredUIEntity(hovered))
    {
        onEntity.SetEntity(hovered);
    }
    requests->PostAimCommand(OrderIDs(entity), UITarget(point), onEntity);
}

void DirectControlSM::SendPress(const Plat::InputEvent& /*event*/, const UIEntity& entity,
                                CommandRequestContext* requests) const
{
    if (entity.GetOwner() != nullptr && requests != nullptr)
    {
        // Press and release post the same command and differ only in the last argument, 0 here and
        // 1 in SendRelease, so the two have to be kept in step.
        requests->PostShootCommand(OrderIDs(entity), 0);
    }
}

void DirectControlSM::SendRelease(const Plat::InputEvent& /*event*/, const UIEntity& entity,
                                  CommandRequestContext* requests) const
{
    if (entity.GetOwner() != nullptr && requests != nullptr)
    {
        requests->PostShootCommand(OrderIDs(entity), 1);
    }
}
