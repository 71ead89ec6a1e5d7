-- bob's side of the party leg (online_party_host.lua): accepts alice's party invitation once
-- it arrived, says one party line, stays a moment, leaves, and quits without a match. Run from
-- data/ with a user folder of its own:
--   afl2 -onlineservice 127.0.0.1:PORT -onlineuser bob -Init scripts/online_party_join.lua \
--       -frontendframes 0

local frames = 0
local limit = 1500
local step = "login"
local since = 0

function SCRIPT_PreMatch()
    frames = frames + 1
    if frames > limit then
        return true
    end
    if step == "login" then
        if OnlineReady() then
            step = "join"
        end
    elseif step == "join" then
        if PartyJoin("alice") then
            step = "joining"
        end
    elseif step == "joining" then
        if PartyState() == "member" then
            PartyText("hello from bob")
            step = "stay"
            since = frames
        end
    elseif step == "stay" then
        if frames - since >= 240 then  -- long enough for his voice to be heard
            PartyLeave()
            step = "leaving"
        end
    elseif step == "leaving" then
        if PartyState() == "idle" then
            return true
        end
    end
    return false
end

function SCRIPT_Before()
    return 2  -- no match
end
