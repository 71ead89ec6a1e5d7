-- Hosts a network skirmish on the sample map for one more program on this machine and
-- records it as the replay "mp_host". The host listens on 127.0.0.1 at the local setting
-- "netport" (set below); mp_join.lua joins it. Start this first, from data/ (-frontendframes 0
-- lifts the front-end frame limit of runoptions.cfg, since waiting for the others takes
-- front-end frames):
--   afl2 -Init scripts/mp_host.lua -exec scripts/end_match.lua -frontendframes 0
-- then, in a second terminal with its own user folder (XDG_DATA_HOME):
--   afl2 -Init scripts/mp_join.lua -exec scripts/end_match.lua -frontendframes 0

local players = 2  -- the machines of the match, this one included
local started = false

function SCRIPT_Before()
    SetConfigLocalInt("netport", 40420)
    SetGameHost("ember_crossing", "loopback skirmish")
    SetRandomSeed(20261219)
    UpdateLocalPlayerAndReadyUp("host", "vendrake", 0)
    Record("mp_host")
end

-- Runs every frame until it returns true: start once everyone joined, play once all linked.
function SCRIPT_NetUpdate()
    if not started and GetClientCount() >= players - 1 then
        StartMultiplayer()
        started = true
    end
    return AllPlayersReady()
end
