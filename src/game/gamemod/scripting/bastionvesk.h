#pragma once

// The library "bastion_vesk": the wave scripts of a survival match read the heroes the players
// brought and the starting wave, grant experience, and publish the score, waves and kills.
//
// The scripts run inside the simulation step on every station and in playback, so what they
// read comes from the match description as the mod's set-up record holds it (bastionmatch.h),
// never from the local survival progress. Every function that touches the HUD or the local
// progress queues a task (bastionvesktasks.h) on the UI side; the game events 120 (wave),
// 121 (score) and 122 (final wave completed) are sent at once.
//
// Functions (11): Bastion_GetPlayerData (player) -> { sbp = "...", wargear = { accessory_1,
// accessory_2, accessory_3, armor, commander_accessory, weapon_1, weapon_2 } } (an empty table
// outside a survival match), Bastion_GrantExperience (amount), Bastion_SetScore (score),
// Bastion_SetMultiplier (kind, text, value), Bastion_AnnounceWave (wave, title, subtitle,
// sound), Bastion_GetStartingWave () (1 outside a survival match),
// Bastion_SetWaveProgressValue (value), Bastion_UpdateWaveTimer (value; negative ignored,
// above 1 shown as 1), Bastion_AddKillKicker (text), Bastion_FinalWaveCompleted (),
// Bastion_AddWargearDrop (entity id, wargear blueprint index).

#include <cstdint>

#include "engine/velloc/lualibrary.h"

class BastionVesk : public LuaLibrary
{
public:
    static constexpr const char* kName = "bastion_vesk";
    // The string between a wave announcement's title and subtitle.
    static constexpr uint32_t kWaveTextId = 1027;
    static constexpr size_t kMaxAnnouncementPart = 256;  // characters of each part

    bool Register(Velloc& state) override;
};
