/*
 * Runs a timed reveal of a disc in the fog of war. Update counts its own calls in m_ticks, reveals
 * on the first one and calls Stop when the count reaches the duration. ApplyToTeams serves both
 * directions, so a reveal and its removal use the same disc and kind.
 */
#include "game/gamemod/simulation/actions/revealareaaction.h"

#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"

RevealAreaAction::RevealAreaAction(const Target& owner, const Target& target,
                                   const Settings& settings)
    : Action(owner, target), m_settings(settings), m_active(settings.durationTicks != 0)
{
}

void RevealAreaAction::ApplyToTeams(bool reveal) const
{
    const ModMatchRules& rules = ModMatchRules::Instance();
    // A reveal that this action takes back itself is passed on with -1 ticks; just fire and forget
    // hands over the real duration.
    const int32_t ticks = m_settings.fireAndForget ? m_settings.durationTicks : -1;
    auto apply = [&](uint32_t playerID)
    {
        if (reveal)
        {
            rules.RevealAreaForTeam(playerID, m_settings.x, m_settings.z, m_settings.radius, ticks,
                                    kRevealKind);
        }
        else
        {
            rules.UnrevealAreaForTeam(playerID, m_settings.x, m_settings.z, m_settings.radius,
                                      kRevealKind);
        }
    };
    if (!m_settings.allPlayers)
    {
        apply(m_settings.playerID);
        return;
    }
    if (g_World == nullptr)
    {
        return;
    }
    for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
    {
        const Player* player = g_World->GetPlayerAt(i);
        if (player != nullptr && !player->IsKilled())
        {
            apply(player->GetID());
        }
    }
}

bool RevealAreaAction::Update()
{
    if (!m_active || !ModMatchRules::Instance().HasFogOfWarView(m_settings.playerID))
    {
        return false;
    }
    if (m_ticks == 0)
    {
        ApplyToTeams(true);
        m_revealed = true;
        m_active = !m_settings.fireAndForget;
    }
    // With a duration of 50, update 1 reveals at count 0 and update 51 arrives with count 50 and
    // ends the reveal.
    if (m_ticks == m_settings.durationTicks)
    {
        // Stop does its work only while m_active is set, so the flag must be cleared after the
        // call.
        Stop();
        m_active = false;
    }
    if (m_active)
    {
        ++m_ticks;
    }
    return m_active;
}

void RevealAreaAction::Stop()
{
    if (m_active && m_revealed && !m_settings.fireAndForget)
    {
        ApplyToTeams(false);
        m_revealed = false;
    }
}
