-- Plays the replay "match_ui_script" back; every checksum it recorded is compared with this
-- run's. Run from data/ after match_ui_script.lua:  afl2 -Init scripts/match_ui_script_playback.lua
--   -exec scripts/end_match.lua -quitframe <frames>

function SCRIPT_Before()
    SetGamePlayback("match_ui_script")
end
