-- Mission-start exec script of the recorded match when a resumed run follows: with the switch
-- "dev", saves the world between two steps once frame 50 (the switch "saveframe") was
-- simulated, as "SAVE:match_f50.sv" (named after the frame), then quits a second after the
-- game is over or after a number of seconds of play (the switch "matchseconds", else 10).
-- Run from data/:  afl2 -dev -Init scripts/match_record.lua -exec scripts/match_save.lua
local seconds = tonumber(cmdline_string("matchseconds")) or 10
local saveFrame = tonumber(cmdline_string("saveframe")) or 50
local saved = false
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
    if not saved and getsimframe() >= saveFrame then
        saved = true
        if savegame == nil then
            print("afl2: match save: no developer functions (start with -dev)")
        else
            savegame("SAVE:match_f" .. saveFrame .. ".sv")
        end
    end
end

if Rule_AddEvent ~= nil then
    Rule_AddEvent(EndMatch_OnGameOver, GE_GameOver)
end
timer_addframe("MatchSave_Check()")
timer_addonce("Game_QuitApp()", seconds)
