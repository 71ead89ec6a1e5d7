-- The tests' party host: alice hosts the program's party, invites bob once he is in this game,
-- and stays in it (the test ends her; party_member_stays.lua is bob's side).

local frames = 0
local limit = 3000
local step = "login"
local last = -1000

function SCRIPT_PreMatch()
    frames = frames + 1
    if frames > limit then
        return true
    end
    if step == "login" then
        if OnlineReady() then
            step = "host"
        end
    elseif step == "host" then
        if frames - last >= 100 then
            last = frames
            if PartyHost(3) then
                step = "hosting"
            end
        end
    elseif step == "hosting" then
        if PartyState() == "hosting" then
            step = "invite"
            last = -1000
        end
    elseif step == "invite" then
        if frames - last >= 100 then
            last = frames
            if PartyInvite("bob") then
                step = "stay"
            end
        end
    end
    return false
end

function SCRIPT_Before()
    return 2
end
