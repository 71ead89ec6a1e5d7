#pragma once

// The one link of a transport squad's unload chain: it claims the members that are holds with
// passengers to let out (the named squad among those they hold, or, with none named, a squad of
// the order's player) and orders them out with one CMD_UnloadSquads for the members that need
// it. A member is ordered once; it is ordered again only after its hold-unload state, having
// run, has ended while the member still has passengers to let out.
//
// The order's payload: the squad (single target), the position and the squad (dual target), the
// position alone (single target), or none.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"
#include "engine/math/vector.h"

class Entity;
class Squad;
class WorldCommand;

class HoldUnloadState : public SquadParallelState
{
public:
    explicit HoldUnloadState(const Squad& squad);

    // The squad to let out (0: every squad of the player), the player, and the position.
    void Configure(uint32_t squadID, uint32_t playerID, const Math::Vector3f& position,
                   bool hasPosition);
    uint32_t GetSquadToUnload() const { return m_squadID; }
    uint32_t GetPlayer() const { return m_playerID; }
    // How many unload orders it has handed out, and to how many members in all.
    uint32_t GetOrderCount() const { return m_orders; }
    uint32_t GetOrderedMemberCount() const { return m_orderedMembers; }

    bool HasWorkFor(const Entity& member) const override;
    void Enter() override;
    void Update(const std::vector<Entity*>& members) override;
    // The base's, then the squad, player, position, flag and the members' order marks.
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

    // The order for `command`'s receivers with this link's payload; false when it does not fit.
    bool WritePayload(WorldCommand& command) const;

    // Where a member's order stands.
    enum OrderMark : uint32_t
    {
        OM_Ordered = 1,  // handed out, its unload state not seen running yet
        OM_Running = 2,  // its unload state was seen running
    };
    struct Mark
    {
        static constexpr size_t kWireSize = 8;
        uint32_t entityID = 0;
        uint32_t mark = OM_Ordered;
        template <typename Self, typename Stream>
        static void Transfer(Self& self, Stream& stream)
        {
            stream.Transfer(self.entityID, self.mark);
        }
    };

private:
    Mark* FindMark(uint32_t entityID);

    const Squad& m_squad;
    uint32_t m_squadID = 0;
    uint32_t m_playerID = 0;
    Math::Vector3f m_position{0.0f, 0.0f, 0.0f};
    bool m_hasPosition = false;
    std::vector<Mark> m_marks;
    uint32_t m_orders = 0;
    uint32_t m_orderedMembers = 0;
};
