-- Plays the online leg's replay of this user folder back alone (online_host.lua records
-- "online_host", online_join.lua "online_join"); every checksum it recorded is compared with
-- this run's. Run from data/ in the user folder that recorded it:
--   afl2 -Init scripts/online_playback.lua -exec scripts/end_match.lua

function SCRIPT_Before()
    if not pcall(SetGamePlayback, "online_host") then
        SetGamePlayback("online_join")
    end
end
