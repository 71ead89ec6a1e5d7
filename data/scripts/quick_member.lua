-- bob's side of the three-player quick match (quick_leader.lua): joins alice's party when her
-- invitation arrives and follows her search until the match found starts.

local frames = 0
local limit = 3000
local step = "login"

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
            step = "member"
        end
    elseif step == "member" then
        if QuickMatchStarted() then
            return true
        end
    end
    return false
end

function SCRIPT_Before()
    return 2
end
