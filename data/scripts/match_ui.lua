-- A headless match on the sample free-for-all map with a fixed seed, in which slot 0 stays the
-- local human, whose in-game interface sends what the exec script asks for through the
-- interface's command path, and the other slot is a computer player. Cheats are allowed
-- (option "CHEA" 0). Recorded as the replay "match_ui" ("playback:match_ui.rec").
-- Run from data/:  afl2 -dev -Init scripts/match_ui.lua -exec scripts/ui_cheat.lua
--   -presentation scripts/match_presentation.lua

function SCRIPT_Before()
    SetGameFreeForAll("ash_fields")
    SetRandomSeed(20261219)
    SetGameOption("CHEA", 0)
    Record("match_ui")
end

function SCRIPT_Connect()
    SetPlayerToAI(1)
    SetPlayerAIDifficulty(1, 1)
    for slot = 0, GetPlayerCount() - 1 do
        SetPlayerTeam(slot, slot)
    end
    SetPlayerRace(0, "vendrake")
    SetPlayerRace(1, "ordovar")
    SetPlayerReady(0)
end
