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
local lastLine = -100

function SCRIPT_Before()
    SetGameJoin("make run", 30)  -- seconds to wait for the host
    UpdateLocalPlayerAndReadyUp("joiner", "ordovar", 1)
    Record("online_join")
end

-- Within the bound: #Match joined (tried again every second: it exists once this machine is in
-- the lobby), then its line said there, again every three seconds until the start (the host
-- may join the channel after the first one). Reports once the line went out with the players
-- online and the channel list read, or at the bound.
local function Chat()
    local now = ScriptSeconds()
    if now >= chatBound then
        return
    end
    local read = ChatChannelsRead()
    if not ChatJoined("#Match") then
        if now - lastJoin >= 1 then
            lastJoin = now
            ChatJoin("#Match")
        end
    elseif now - lastLine >= 3 and ChatSay("#Match", "hello from bob") then
        said = true
        lastLine = now
    end
    if not reported and said and read and ChatPlayersOnline() >= 0 then
        ChatReport("#Match")
        reported = true
    end
end

-- True once the host's start has come and this machine holds it.
function SCRIPT_NetUpdate()
    Chat()
    local ready = AllPlayersReady()
    if not reported and (ready or ScriptSeconds() >= chatBound) then
        ChatReport("#Match")
        reported = true
    end
    return ready
end
