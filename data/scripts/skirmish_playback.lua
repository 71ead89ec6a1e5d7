-- Plays the replay "skirmish" back; every checksum it recorded is compared with this run's.
-- Run from data/ after skirmish_record.lua:
--   afl2 -Init scripts/skirmish_playback.lua -exec scripts/end_match.lua -quitframe <frames>

function SCRIPT_Before()
    SetGamePlayback("skirmish")
end
