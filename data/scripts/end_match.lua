-- Mission-start exec script: quits the program a second after the game is over, or after a
-- number of seconds of play (the switch "matchseconds", else 10); the match ends on the way
-- out and its replay is complete.
local seconds = tonumber(cmdline_string("matchseconds")) or 10
EndMatch_GameOver = false
local quitting = false

-- A rule of the global state: it only notes the game over (it runs inside the step).
function EndMatch_OnGameOver()
    EndMatch_GameOver = true
end

function EndMatch_Check()
    if EndMatch_GameOver and not quitting then
        quitting = true
        timer_addonce("Game_QuitApp()", 1)
    end
end

if Rule_AddEvent ~= nil then
    Rule_AddEvent(EndMatch_OnGameOver, GE_GameOver)
end
timer_addframe("EndMatch_Check()")
timer_addonce("Game_QuitApp()", seconds)
