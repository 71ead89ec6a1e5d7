#pragma once

// The one link of the squad load chain: it claims the members not yet inside the hold and
// orders each newcomer (and, once the load is overdue, every member it holds) into the hold
// with its own CMD_Load, or CMD_InstantLoad when the instant flag is set. The order's garrison
// load data: the member's reserved slot (or -1), the points P - D t/2, P and P + D t/2 with P
// the slot's position (else the hold's), D its direction (zero without a slot) and t the hold's
// "threshold_size", and the hold's "load_seconds".

#include <cstdint>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"

class Entity;
class Squad;

class LoadState : public SquadParallelState
{
public:
    explicit LoadState(const Squad& squad);

    void SetHold(const Entity* hold);
    Entity* GetHold() const;
    void SetInstant(bool instant) { m_instant = instant; }
    bool IsInstant() const { return m_instant; }
    // How many load orders it has handed out.
    uint32_t GetOrderCount() const { return m_orders; }

    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;
    // The base's, then the hold and the instant flag.
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

private:
    void OrderIn(Entity& member) const;

    const Squad& m_squad;
    uint32_t m_holdID = 0;
    bool m_instant = false;
    mutable uint32_t m_orders = 0;
};
