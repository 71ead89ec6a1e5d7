#pragma once

// The world view for selected units under direct control: pointer moves aim them at the
// pointer's world point and the unit under it (never at one of the local player's own
// units), presses and releases of the first mouse button fire and stop. Each qualifying unit
// gets its own request. It keeps no state of its own. UI thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/platform/input.h"

class CommandRequestContext;
class UIEntity;
struct WorldViewContext;

class DirectControlSM
{
public:
    using EntityCallback = std::function<void(const Plat::InputEvent& event, const UIEntity& entity,
                                              CommandRequestContext* requests)>;

    // The context outlives the sub-machine.
    explicit DirectControlSM(const WorldViewContext& context);

    // True when a unit under direct control took the event.
    bool OnInput(const Plat::InputEvent& event);
    bool IsActive() const { return false; }

    // Calls `callback` for every spawned, shown, direct-control capable member of the selected
    // squads, when the whole selection is the local player's; true when any was called.
    bool ForEachDirectControlEntity(const Plat::InputEvent& event,
                                    const EntityCallback& callback) const;
    void SendAim(const Plat::InputEvent& event, const UIEntity& entity,
                 CommandRequestContext* requests) const;
    void SendPress(const Plat::InputEvent& event, const UIEntity& entity,
                   CommandRequestContext* requests) const;
    void SendRelease(const Plat::InputEvent& event, const UIEntity& entity,
                     CommandRequestContext* requests) const;
    // The unit under the pointer; false when none.
    bool GetHoveredUIEntity(UIEntity*& entity) const;

private:
    // The hovered unit is one of the local player's own.
    bool IsOverOwnUnit() const;
    // The entity's own id while the local player's orders may go to it; empty otherwise.
    std::vector<uint32_t> OrderIDs(const UIEntity& entity) const;

    const WorldViewContext& m_context;
};
