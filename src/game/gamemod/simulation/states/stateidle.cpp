/*
 * Gives an entity a state to be in when no other applies: its one internal state ends on an exit
 * request and answers every other event with no transition.
 */
#include "game/gamemod/simulation/states/stateidle.h"

#include <cstdio>

#include "engine/corvane/world.h"

namespace
{
constexpr int32_t kDefault = 0;
}  // namespace

StateIdle::StateIdle(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateIdle")
{
    AddInternalState(
        kDefault, 0, IK_Plain,
        [](const Event& event)
        { return event.type == SEV_ExitRequested ? END_STATE : NO_TRANSITION; },
        "STATE_DEFAULT");
}

std::unique_ptr<BaseState> StateIdle::Create(EntityController& controller)
{
    return std::make_unique<StateIdle>(controller);
}

bool StateIdle::AcceptsCommand(const WorldCommand* command) const
{
    return command == nullptr;
}

bool StateIdle::HandleCommand(const WorldCommand& /*command*/, bool /*queued*/)
{
    return m_filter;
}

int32_t StateIdle::Begin(const WorldCommand* /*command*/)
{
    // Without a world the begin tick is 0.
    m_beginTick = g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
    m_filter = false;
    return kDefault;
}

void StateIdle::AppendDebugString(std::string& text) const
{
    // The longest line, with an 11-character tick such as -2147483648, takes 33 characters and the
    // terminator, so 64 is enough.
    char line[64];
    std::snprintf(line, sizeof(line), "tickbegin(%d) filter(%d)\n", m_beginTick, m_filter ? 1 : 0);
    text += line;
}

void StateIdle::GetSyncToken(CRCBlock& block) const
{
    GetCoreSyncToken(block);
}
