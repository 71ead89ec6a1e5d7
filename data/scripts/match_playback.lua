-- Plays the replay "match" back; every checksum it recorded is compared with this run's.
-- Run from data/ after match_record.lua:  afl2 -Init scripts/match_playback.lua
-- (with -exec scripts/end_match.lua to leave once it has played: a replay stands on its last
-- frame until the viewer leaves).

function SCRIPT_Before()
    SetGamePlayback("match")
end
