#pragma once

// What a world command can be addressed to: an entity, a squad or a player, named by a 2-bit
// kind and a 28-bit id. The world finds a receiver by kind and id
// (WorldCommandManager::GetReceiverFromID) and hands it the command.

#include <cstdint>

class WorldCommand;

class WorldCommandReceiver
{
public:
    enum Type : uint32_t
    {
        RT_Entity = 0,
        RT_Squad = 1,
        RT_Player = 2,
        RT_Reserved = 3,
    };
    static constexpr uint32_t kMaxType = 3;
    static constexpr uint32_t kMaxID = (1u << 28) - 1;

    virtual ~WorldCommandReceiver() = default;

    virtual Type GetType() const = 0;
    virtual uint32_t GetID() const = 0;
    // Carries the command out; true when handled. Runs inside the simulation step.
    virtual bool AcceptCommand(const WorldCommand& command) = 0;
};
