-- A headless match between two computer players on the sample free-for-all map, with a fixed
-- seed, recorded and saved as the replay "match" ("playback:match.rec").
-- Run from data/:  afl2 -Init scripts/match_record.lua -exec scripts/end_match.lua

function SCRIPT_Before()
    SetGameFreeForAll("ash_fields")
    SetRandomSeed(20261219)
    Record("match")
end

function SCRIPT_Connect()
    for slot = 0, GetPlayerCount() - 1 do
        SetPlayerToAI(slot)
        SetPlayerAIDifficulty(slot, 1)
        SetPlayerTeam(slot, slot)
    end
    SetPlayerRace(0, "vendrake")
    SetPlayerRace(1, "ordovar")
end
