-- A skirmish between two computer players on the sample free-for-all map, recorded as the
-- replay "skirmish" ("playback:skirmish.rec"): Vendrake (player 1000) against Ordovar (player
-- 1001), with the map's skirmish scenario script (Maps/FreeForAll/ash_fields_skirmish.vesk:
-- nothing scripted, a time limit) and the annihilation win condition. The seed is the switch
-- "seed", else a fixed one, so the same seed records the same match.
-- Run from data/:  afl2 -Init scripts/skirmish_record.lua -exec scripts/skirmish_end.lua

function SCRIPT_Before()
    SetGameFreeForAll("ash_fields")
    SetScenarioScript("FreeForAll/ash_fields_skirmish")
    AddWinCondition("annihilation")
    SetRandomSeed(tonumber(cmdline_string and cmdline_string("seed") or nil) or 20261230)
    Record("skirmish")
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
