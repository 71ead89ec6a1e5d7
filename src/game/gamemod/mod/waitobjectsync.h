#pragma once

// Wait-object synchronisation: a scripted event that waits on something finishing at a
// different real time on each machine (a fade, a subtitle) goes on only once every human
// player still in the match has reported it done through the synchronised command stream.
// The local machine reports with SignalDone (player command 95, kind 40); the reports come
// back at the same step everywhere and are added with AddPlayer. Simulation thread, except
// SignalDone, which only issues a command.

#include <cstdint>
#include <memory>
#include <vector>

class IWaitObjectSync
{
public:
    virtual ~IWaitObjectSync() = default;
    virtual void SignalDone(uint32_t waitID) = 0;
    virtual bool AllPlayersDone() const = 0;
    virtual void AddPlayer(uint32_t playerID) = 0;
};

class IWaitObjectSyncFactory
{
public:
    virtual ~IWaitObjectSyncFactory() = default;
    virtual std::unique_ptr<IWaitObjectSync> Create() = 0;
};

class WaitObjectSync : public IWaitObjectSync
{
public:
    // Issues PCMD_WaitObjectDone from the local player to itself through the game-mod
    // interface's command interface; nothing without a local player or command interface.
    void SignalDone(uint32_t waitID) override;
    // Every player of the world that the set-up marks human and that is not killed has
    // reported (true when none counts).
    bool AllPlayersDone() const override;
    // Duplicates are kept.
    void AddPlayer(uint32_t playerID) override { m_players.push_back(playerID); }
    const std::vector<uint32_t>& GetPlayers() const { return m_players; }

private:
    std::vector<uint32_t> m_players;
};

class WaitObjectSyncFactory : public IWaitObjectSyncFactory
{
public:
    std::unique_ptr<IWaitObjectSync> Create() override
    {
        return std::make_unique<WaitObjectSync>();
    }
};
