-- A quick match of three (the tests' online leg): alice hosts the program's party, invites bob,
-- and once he is in searches the sample's three-player type ("team_ffa", type 6) for three
-- players; carol (quick_solo.lua) searches alone as a party of one; bob (quick_member.lua)
-- follows alice. Each quits without playing once the match found starts on it. Run from data/:
--   afl2 -onlineservice 127.0.0.1:PORT -onlineuser alice -Init scripts/quick_leader.lua \
--       -frontendframes 0

local frames = 0
local limit = 3000  -- frames before giving up (the traces say how far it came)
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
                step = "invited"
            end
        end
    elseif step == "invited" then
        if PartyMemberCount() >= 2 then
            step = "search"
        end
    elseif step == "search" then
        if QuickMatchStart(6, 3) then
            step = "searching"
        end
    elseif step == "searching" then
        if QuickMatchStarted() then
            return true
        end
    end
    return false
end

function SCRIPT_Before()
    return 2  -- no match played
end
