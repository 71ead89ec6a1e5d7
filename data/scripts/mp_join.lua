-- Joins the network skirmish that mp_host.lua hosts on this machine and records it as the
-- replay "mp_join". Run from data/, with a user folder of its own:
--   XDG_DATA_HOME=/tmp/afl2-joiner afl2 -Init scripts/mp_join.lua -exec scripts/end_match.lua \
--       -frontendframes 0

function SCRIPT_Before()
    SetGameJoin("loopback skirmish", 30)  -- seconds to wait for the host
    SetGameJoinIP("127.0.0.1:40420")
    UpdateLocalPlayerAndReadyUp("joiner", "ordovar", 1)
    Record("mp_join")
end

-- True once the host's match has come and this machine is linked with every other one.
function SCRIPT_NetUpdate()
    return AllPlayersReady()
end
