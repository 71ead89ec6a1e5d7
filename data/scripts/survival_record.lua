-- A survival match on the sample survival map "Bastion Ring" (Maps/Bastion/survive01), recorded
-- as the replay "survival" ("playback:survival.rec"), or under the name of the switch "replay":
-- the local human (slot 0, Vendrake) and two computer slots (1 Ordovar, 2 Vendrake) defend the
-- ring, team 0; the third computer slot (3, Ordovar) plays the waves' map player, team 1. The
-- map's wave script switches the computer players off: the defence is the script's alone. The
-- slots' heroes and the starting wave travel in the match description (SetGameBastion). The
-- seed is the switch "seed", else a fixed one.
-- Run from data/:  afl2 -dev -Init scripts/survival_record.lua -exec scripts/survival_end.lua

function SCRIPT_Before()
    SetGameBastion("survive01")
    SetRandomSeed(tonumber(cmdline_string and cmdline_string("seed") or nil) or 20261231)
    local name = cmdline_string and cmdline_string("replay") or nil
    Record((name ~= nil and name ~= "") and name or "survival")
end

-- The survival description always has eight slots, one for each of the map's players: slots 4
-- to 7 play the map's reserve places (team 1), which have nothing.
function SCRIPT_Connect()
    local races = { "vendrake", "ordovar", "vendrake", "ordovar" }
    for slot = 1, GetPlayerCount() - 1 do
        SetPlayerToAI(slot)
        SetPlayerAIDifficulty(slot, 1)
    end
    for slot = 0, GetPlayerCount() - 1 do
        SetPlayerRace(slot, races[slot % 4 + 1])
        SetPlayerTeam(slot, slot >= 3 and 1 or 0)
    end
    SetPlayerReady(0)
end
