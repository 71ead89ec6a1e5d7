-- The UI-driven match of match_ui.lua (slot 0 the local human, slot 1 a computer player, the
-- same seed, races and teams, cheats allowed) with the map's second scenario script,
-- Maps/FreeForAll/ash_fields_ui.vesk, which drives the HUD: objectives and their list, the
-- HUD's arrow, a boss bar, a prompt, squad tabs, a win warning, an event cue and a hint point.
-- The match description carries the script choice, so the replay plays it again. Recorded as
-- the replay "match_ui_script" ("playback:match_ui_script.rec").
-- Run from data/:  afl2 -dev -Init scripts/match_ui_script.lua -exec scripts/end_match.lua
--   -presentation scripts/match_presentation.lua [-uiscript scripts/ui_script_tour.lua]

function SCRIPT_Before()
    SetGameFreeForAll("ash_fields")
    SetScenarioScript("FreeForAll/ash_fields_ui")
    SetRandomSeed(20261219)
    SetGameOption("CHEA", 0)
    Record("match_ui_script")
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
