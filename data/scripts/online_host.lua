-- Hosts a network skirmish on the sample map through a lobby of the online service named
-- "make run" and records it as the replay "online_host"; online_join.lua (another program,
-- logged in as another user) finds the lobby by that name and joins. Run from data/:
--   afl2 -onlineservice 127.0.0.1:PORT -onlineuser alice -Init scripts/online_host.lua \
--       -exec scripts/end_match.lua -frontendframes 0

local players = 2  -- the machines of the match, this one included
local started = false

function SCRIPT_Before()
    SetGameHost("ember_crossing", "make run")
    SetRandomSeed(20270104)
    UpdateLocalPlayerAndReadyUp("host", "vendrake", 0)
    Record("online_host")
end

-- Runs every frame until it returns true: start once everyone joined, play once all hold it.
function SCRIPT_NetUpdate()
    if not started and GetClientCount() >= players - 1 then
        StartMultiplayer()
        started = true
    end
    return AllPlayersReady()
end
