-- Mission-start exec script of the recorded match when a resumed run follows: with the switch
-- "dev", saves the world between two steps once each frame of the switch "saveframe" (a
-- comma-separated list, else 50) was simulated, as "SAVE:match_f<frame>.sv" (named after the
-- frame asked for), then quits a second after the game is over, once the frame of the switch
-- "quitframe" was simulated, or after a number of seconds of play (the switch "matchseconds",
-- else 10), whichever comes first.
-- Run from data/:  afl2 -dev -Init scripts/match_record.lua -exec scripts/match_save.lua
local seconds = tonumber(cmdline_string("matchseconds")) or 10
local quitFrame = tonumber(cmdline_string("quitframe"))
local saveFrames = {}
for frame in string.gmatch(cmdline_string("saveframe") or "", "%d+") do
    saveFrames[#saveFrames + 1] = tonumber(frame)
end
if #saveFrames == 0 then
    saveFrames[1] = 50
end
table.sort(saveFrames)
local nextSave = 1
EndMatch_GameOver = false
local quitting = false

-- A rule of the global state: it only notes the game over (it runs inside the step).
function EndMatch_OnGameOver()
    EndMatch_GameOver = true
end

function MatchSave_Check()
    if EndMatch_GameOver and not quitting then
        quitting = true
        timer_addonce("Game_QuitApp()", 1)
    end
    if quitFrame ~= nil and getsimframe() >= quitFrame and not quitting then
        quitting = true
        Game_QuitApp()
    end
    -- One save per check: a frame already passed is saved at the next check.
    local frame = saveFrames[nextSave]
    if frame ~= nil and getsimframe() >= frame then
        nextSave = nextSave + 1
        if savegame == nil then
            print("afl2: match save: no developer functions (start with -dev)")
        else
            savegame("SAVE:match_f" .. frame .. ".sv")
        end
    end
end

if Rule_AddEvent ~= nil then
    Rule_AddEvent(EndMatch_OnGameOver, GE_GameOver)
end
timer_addframe("MatchSave_Check()")
timer_addonce("Game_QuitApp()", seconds)
