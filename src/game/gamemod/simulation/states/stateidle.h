#pragma once

// Entity state 2: the fallback every entity has. It does nothing, takes no command of its own
// (the prioritiser finds it by asking AcceptsCommand with no command) and ends as soon as its
// exit is requested. Its sync token is the core part alone, without a section of its own.

#include <cstdint>
#include <memory>
#include <string>

#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class EntityController;

class StateIdle : public ModEntityState
{
public:
    static constexpr int32_t kStateID = ESID_Idle;

    explicit StateIdle(EntityController& controller);
    static std::unique_ptr<BaseState> Create(EntityController& controller);

    bool EverAcceptsCommands() const override { return false; }
    bool NeedsUpdate() const override { return false; }
    // True only for no command.
    bool AcceptsCommand(const WorldCommand* command) const override;
    // Answers the filter flag.
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    // The begin tick is now, the filter flag cleared; starts in the one internal state. The
    // same with no command is the entry of code that sends an entity straight to idle.
    int32_t Begin(const WorldCommand* command) override;
    void AppendDebugString(std::string& text) const override;
    void GetSyncToken(CRCBlock& block) const override;

    int32_t GetBeginTick() const { return m_beginTick; }
    bool GetFilter() const { return m_filter; }

private:
    int32_t m_beginTick = 0;
    bool m_filter = false;
};
