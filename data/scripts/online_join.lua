-- Joins the network skirmish of the lobby "make run" that online_host.lua hosts, found by its
-- name in the online service's list, and records it as the replay "online_join". Run from data/
-- with a user folder of its own (XDG_DATA_HOME):
--   afl2 -onlineservice 127.0.0.1:PORT -onlineuser bob -Init scripts/online_join.lua \
--       -exec scripts/end_match.lua -frontendframes 0

function SCRIPT_Before()
    SetGameJoin("make run", 30)  -- seconds to wait for the host
    UpdateLocalPlayerAndReadyUp("joiner", "ordovar", 1)
    Record("online_join")
end

-- True once the host's start has come and this machine holds it.
function SCRIPT_NetUpdate()
    return AllPlayersReady()
end
