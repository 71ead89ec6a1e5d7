#pragma once

// The in-game interface's command proxy: before a command leaves, the speech manager hears of
// it as a game event (main thread, at once): 114 for an entity command, 113 for a squad
// command, 115 for a player command (the default action by its first kind of receiver), and
// 112 for a construction with a builder squad, so that the builder acknowledges it. Codes 41,
// 77 and above 99 raise nothing.

#include <cstdint>

#include <functional>
#include <utility>

#include "game/gamemodui/commandproxy.h"

struct QueuedGameEvent;

inline constexpr int32_t kGameEventConstructionOrder = 112;
inline constexpr int32_t kGameEventSquadOrder = 113;
inline constexpr int32_t kGameEventEntityOrder = 114;
inline constexpr int32_t kGameEventPlayerOrder = 115;

// The event of a command sent by the player: false for a code that raises none. The event
// carries the code (kind), the command's target, its flags word (value, squad orders), and the
// first entity (114) or squad (113) receiver.
bool MakeCommandGameEvent(const WorldCommand& command, uint32_t playerID, QueuedGameEvent& out);

class EventGeneratorCommandProxy : public CommandProxy
{
public:
    EventGeneratorCommandProxy(Player* player, CommandInterface& submitter);
    ~EventGeneratorCommandProxy() override;

    // Event 112 first when a builder squad is given, then the construction.
    int32_t IssueConstructStructure(const PropertyBagGroup* blueprint,
                                    const Math::Vector3f& position, const Math::Vector3f& facing,
                                    const Squad* builder, uint32_t alternative,
                                    bool queue) override;
    int32_t IssueConstructFence(const PropertyBagGroup* blueprint, const Math::Vector3f& position,
                                const Math::Vector3f& facing, const Squad* builder,
                                uint32_t alternative, bool queue) override;
    int32_t IssueConstructField(const PropertyBagGroup* blueprint, const Math::Vector3f& position,
                                const Math::Vector3f& facing, const Squad* builder,
                                uint32_t alternative, bool queue) override;

    // Who else hears of each command sent (the in-game UI's game-event handler); main thread,
    // while no step runs. Null: nobody.
    using CommandListener = std::function<void(const WorldCommand& command, const Player* player)>;
    void SetCommandListener(CommandListener listener) { m_listener = std::move(listener); }

protected:
    void OnSend(const WorldCommand& command) override;
    void OnDefaultAction(uint32_t code, size_t squadCount) override;

private:
    void RaiseConstructionEvent(const PropertyBagGroup* blueprint, const Math::Vector3f& position,
                                const Math::Vector3f& facing, const Squad* builder);

    CommandListener m_listener;
};
