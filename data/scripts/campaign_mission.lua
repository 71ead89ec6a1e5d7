-- The first mission of the sample campaign, started through the campaign: a new campaign of
-- "xp2_ordovar" under the commander name "smoketest" with the mission ash_fields_vigil deployed
-- (SetGameSinglePlayer), played on its map Maps/Campaign/ash_fields_vigil, whose mission script
-- wins by its own objective. The session stops to the campaign hub when the mission ends; the
-- hub settles it (result, experience, rewards, the day's turn) and saves the campaign. The seed
-- is the switch "seed", else a fixed one.
-- Run from data/:  afl2 -Init scripts/campaign_mission.lua -exec scripts/end_match.lua

function SCRIPT_Before()
    SetGameSinglePlayer("ash_fields_vigil")
    SetRandomSeed(tonumber(cmdline_string and cmdline_string("seed") or nil) or 20261231)
end
