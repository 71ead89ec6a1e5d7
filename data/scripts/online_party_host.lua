-- The party leg of `make run`'s online part, before the lobby match: alice hosts the program's
-- party, invites bob by name until he is in, waits for his party line, then for him to leave,
-- and quits without a match; meanwhile she reads the news feed of the online service.
-- online_party_join.lua is bob's side. Run from data/:
--   afl2 -onlineservice 127.0.0.1:PORT -onlineuser alice -Init scripts/online_party_host.lua \
--       -frontendframes 0

local frames = 0
local limit = 1500   -- frames before giving up (the traces say how far it came)
local step = "login"
local lastInvite = -1000
local lastHost = -1000
local newsItems = -1  -- until the feed arrived

-- Runs every frame until it returns true.
function SCRIPT_PreMatch()
    frames = frames + 1
    if frames > limit then
        return true
    end
    if step ~= "login" and newsItems < 0 then
        newsItems = NewsItemsRead()
    end
    if step == "login" then
        if OnlineReady() then
            step = "host"
        end
    elseif step == "host" then
        if frames - lastHost >= 100 then
            lastHost = frames
            if PartyHost(2) then
                step = "hosting"
            end
        end
    elseif step == "hosting" then
        if PartyState() == "hosting" then
            step = "invite"
        end
    elseif step == "invite" then
        if PartyMemberCount() >= 2 then
            step = "line"
        elseif frames - lastInvite >= 100 then
            lastInvite = frames
            if PartyInvite("bob") then
                step = "invited"
            end
        end
    elseif step == "invited" then
        if PartyMemberCount() >= 2 then
            step = "line"
        end
    elseif step == "line" then
        if PartyLinesHeard() >= 1 then
            step = "voice"
        end
    elseif step == "voice" then
        -- bob's client captures a synthetic tone; his voice reaches the party
        if VoiceHeardFrom("bob") then
            step = "left"
        end
    elseif step == "left" then
        if PartyMemberCount() <= 1 then
            PartyLeave()
            return true
        end
    end
    return false
end

function SCRIPT_Before()
    return 2  -- no match
end
