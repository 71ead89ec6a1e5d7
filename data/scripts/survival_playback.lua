-- Plays the replay "survival" back; every checksum it recorded is compared with this run's.
-- Run from data/ after survival_record.lua (make run gives it a fresh user folder holding only
-- the replay: no survival progress, nobody signed in):
--   afl2 -Init scripts/survival_playback.lua -exec scripts/end_match.lua -quitframe <frames>

function SCRIPT_Before()
    SetGamePlayback("survival")
end
