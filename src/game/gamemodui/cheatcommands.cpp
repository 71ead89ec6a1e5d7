/*
 * Exposes four cheats to Lua and turns each call into a player command for the command sink.
 * Register binds the script names to the handlers; a handler checks CanSend and hands its code to
 * SendCheat, which builds, traces and forwards the command. Only the resource cheat carries an
 * amount.
 */
#include "game/gamemodui/cheatcommands.h"

#include <cmath>
#include <memory>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/commandinterface.h"
#include "engine/corvane/player.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/modcommandids.h"

CheatCommands::CheatCommands(const Player* player, CommandInterface& sink)
    : m_player(player), m_sink(sink)
{
}

CheatCommands::~CheatCommands() = default;

void CheatCommands::Register(Velloc& lua, CheatCommands& cheats)
{
    // Each binding is given the address of cheats, so the object must stay in place until
    // Unregister drops the bindings.
    cheats.m_bindings.push_back(
        LuaBinding::Bind(lua, "cheat_resources", &cheats, &CheatCommands::CheatResources));
    cheats.m_bindings.push_back(
        LuaBinding::Bind(lua, "cheat_killself", &cheats, &CheatCommands::CheatKillSelf));
    cheats.m_bindings.push_back(
        LuaBinding::Bind(lua, "cheat_revealall", &cheats, &CheatCommands::CheatRevealAll));
    cheats.m_bindings.push_back(
        LuaBinding::Bind(lua, "cheat_buildtime", &cheats, &CheatCommands::CheatBuildTime));
}

void CheatCommands::Unregister(Velloc& lua, CheatCommands& cheats)
{
    (void)lua;  // the bindings leave the state they were made in with their handles
    cheats.m_bindings.clear();
}

namespace
{
const char* CheatName(uint32_t code)
{
    switch (code)
    {
        case PCMD_CheatResources:
            return "PCMD_CheatResources";
        case PCMD_CheatRevealAll:
            return "PCMD_CheatRevealAll";
        case PCMD_CheatKillSelf:
            return "PCMD_CheatKillSelf";
        case PCMD_CheatBuildTime:
            return "PCMD_CheatBuildTime";
        default:
            return "?";
    }
}
}  // namespace

// Doubles as the null guard for SendCheat, which dereferences m_player unchecked.
bool CheatCommands::CanSend() const
{
    return m_player != nullptr && !m_player->IsOutOfGame();
}

// A null amount marks a cheat without a value, and the trace then shows 0. Callers must have
// passed CanSend.
void CheatCommands::SendCheat(uint32_t code, const uint32_t* amount)
{
    std::unique_ptr<WorldCommand> command = WorldDoCommandPlayer(code, false, m_player, *m_player);
    if (command != nullptr && amount != nullptr && !SetCommandFlagData(*command, *amount))
    {
        return;  // a resource cheat without its amount is not sent
    }
    // This test has to come before the move below, which empties the pointer.
    if (command != nullptr)
    {
        // The developer's trace of what left for the command stream.
        dbTracef("UI -- cheat: %s %u sent through the command path", CheatName(code),
                 amount != nullptr ? *amount : 0u);
    }
    m_sink.DoCommand(std::move(command));
}

void CheatCommands::CheatResources(float amount)
{
    // Not a number, too, is refused; an amount past the flags word is capped.
    if (!CanSend() || !(amount >= 0.0f))
    {
        return;
    }
    // The limit is 2 to the 32nd, from which on the cast would be undefined. 250.9 is sent as 250,
    // and 5000000000 as 4294967295.
    const uint32_t value =
        amount >= 4294967296.0f ? UINT32_MAX : static_cast<uint32_t>(std::trunc(amount));
    SendCheat(PCMD_CheatResources, &value);
}

void CheatCommands::CheatKillSelf()
{
    if (CanSend())
    {
        // The null amount skips SetCommandFlagData, so the command leaves with its flags as built.
        SendCheat(PCMD_CheatKillSelf, nullptr);
    }
}

void CheatCommands::CheatRevealAll()
{
    if (CanSend())
    {
        SendCheat(PCMD_CheatRevealAll, nullptr);
    }
}

void CheatCommands::CheatBuildTime()
{
    if (CanSend())
    {
        SendCheat(PCMD_CheatBuildTime, nullptr);
    }
}
