-- carol's side of the three-player quick match (quick_leader.lua): a party of one of her own,
-- then the same search a few seconds later (alice's party hosts by then: two searches that
-- start together each host a match of their own and wait), until the match found starts.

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
            if PartyHost(2) then
                step = "hosting"
            end
        end
    elseif step == "hosting" then
        if PartyState() == "hosting" then
            step = "search"
            last = frames + 400  -- searches after alice's party hosted its match
        end
    elseif step == "search" then
        if frames - last >= 100 then
            last = frames
            if QuickMatchStart(6, 3) then
                step = "searching"
            end
        end
    elseif step == "searching" then
        if QuickMatchStarted() then
            return true
        end
    end
    return false
end

function SCRIPT_Before()
    return 2
end
