-- Hosts a network skirmish on the sample map through a lobby of the online service named
-- "make run" and records it as the replay "online_host"; online_join.lua (another program,
-- logged in as another user) finds the lobby by that name and joins. Before the start both
-- chat: each reads the players online and the channel list and joins the lobby's #Match, where
-- the joiner says a line this host waits to hear. Run from data/:
--   afl2 -onlineservice 127.0.0.1:PORT -onlineuser alice -Init scripts/online_host.lua \
--       -exec scripts/end_match.lua -frontendframes 0

local players = 2  -- the machines of the match, this one included
local started = false
local chatBound = 25  -- seconds from the start after which the match starts without the chat
local chatDone = false
local lastJoin = -100

function SCRIPT_Before()
    SetGameHost("ember_crossing", "make run")
    SetRandomSeed(20270104)
    UpdateLocalPlayerAndReadyUp("host", "vendrake", 0)
    Record("online_host")
end

-- True once the chat came (or its bound passed): the players online, the channel list, #Match
-- joined once the joiner is in the lobby, and his line heard there; then reports what it saw.
local function Chatted()
    if chatDone then
        return true
    end
    local now = ScriptSeconds()
    local read = ChatChannelsRead()
    local joined = ChatJoined("#Match")
    if not joined and GetClientCount() >= players - 1 and now - lastJoin >= 1 then
        lastJoin = now
        ChatJoin("#Match")
    end
    local heard = ChatLinesHeard("#Match") >= 1
    if (read and joined and heard and ChatPlayersOnline() >= 0) or now >= chatBound then
        ChatReport("#Match")
        chatDone = true
    end
    return chatDone
end

-- Runs every frame until it returns true: start once everyone joined and chatted, play once
-- all hold it.
function SCRIPT_NetUpdate()
    local chatted = Chatted()
    if not started and GetClientCount() >= players - 1 and chatted then
        StartMultiplayer()
        started = true
    end
    return AllPlayersReady()
end
