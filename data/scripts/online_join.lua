-- Joins the network skirmish of the lobby "make run" that online_host.lua hosts, found by its
-- name in the online service's list, and records it as the replay "online_join". While it
-- waits for the start it reads the players online and the channel list, joins the lobby's
-- #Match and says a line there. Run from data/ with a user folder of its own (XDG_DATA_HOME):
--   afl2 -onlineservice 127.0.0.1:PORT -onlineuser bob -Init scripts/online_join.lua \
--       -exec scripts/end_match.lua -frontendframes 0

local chatBound = 25  -- seconds from the start after which it reports what it saw
local reported = false
local said = false
local lastJoin = -100

function SCRIPT_Before()
    SetGameJoin("make run", 30)  -- seconds to wait for the host
    UpdateLocalPlayerAndReadyUp("joiner", "ordovar", 1)
    Record("online_join")
end

-- Until it reported: #Match joined (tried again every second: it exists once this machine
-- is in the lobby), one line said there, the players online and the channel list read.
local function Chat()
    local now = ScriptSeconds()
    local read = ChatChannelsRead()
    if not ChatJoined("#Match") then
        if now - lastJoin >= 1 then
            lastJoin = now
            ChatJoin("#Match")
        end
    elseif not said then
        said = ChatSay("#Match", "hello from bob")
    end
    if (said and read and ChatPlayersOnline() >= 0) or now >= chatBound then
        ChatReport("#Match")
        reported = true
    end
end

-- True once the host's start has come and this machine holds it.
function SCRIPT_NetUpdate()
    if not reported then
        Chat()
    end
    local ready = AllPlayersReady()
    if ready and not reported then
        ChatReport("#Match")
        reported = true
    end
    return ready
end
