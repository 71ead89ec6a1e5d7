-- bob's side of party_host_stays.lua: joins alice's party when her invitation arrives and stays
-- until he hosts it himself (she is gone and the party went on under him), then quits.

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
            step = "joining"
        end
    elseif step == "joining" then
        if PartyState() == "member" then
            step = "member"
        end
    elseif step == "member" then
        if PartyState() == "hosting" then
            return true
        end
    end
    return false
end

function SCRIPT_Before()
    return 2
end
