#pragma once

// The running reveal of RevealAreaActionInfo. Its first update reveals the disc (radius
// around x, z) with the reveal kind 2 in the views of the owner player's game team, or with
// "all players" in those of every team of a player still in the match; it takes the reveal
// back after the duration or when it is stopped earlier. With "fire and forget" the reveal is
// handed to the fog of war with its duration and the action ends after that first update. A
// duration of 0 ticks makes an action that ends at once without revealing.

#include <cstdint>

#include "game/gamemod/simulation/actions/core/action.h"

class RevealAreaAction final : public Action
{
public:
    static constexpr uint8_t kRevealKind = 2;

    struct Settings
    {
        uint32_t playerID = 0;
        float x = 0.0f;
        float z = 0.0f;
        float radius = 0.0f;
        int32_t durationTicks = 0;
        bool allPlayers = false;
        bool fireAndForget = false;
    };

    RevealAreaAction(const Target& owner, const Target& target, const Settings& settings);

    bool Update() override;
    void Stop() override;
    bool IsAlive() const override { return m_active; }
    const char* GetName() const override { return "RevealAreaAction"; }

    bool IsRevealed() const { return m_revealed; }
    int32_t GetTickCount() const { return m_ticks; }

private:
    // Reveals (or takes back) the disc for the owner's team or every team.
    void ApplyToTeams(bool reveal) const;

    Settings m_settings;
    int32_t m_ticks = 0;
    bool m_revealed = false;
    bool m_active = true;
};
