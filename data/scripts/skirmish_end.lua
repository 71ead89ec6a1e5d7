-- Mission-start exec script of the recorded skirmish: the match steps as fast as the switch
-- "simrate" asks (Game_SetSimRate), and the program quits as soon as the game is over (a side
-- annihilated, or the scenario's time limit), or after the switch "matchseconds" of wall time
-- as a last resort; the match ends on the way out and its replay is complete.
local seconds = tonumber(cmdline_string("matchseconds")) or 600
local simRate = tonumber(cmdline_string("simrate"))
if simRate ~= nil and simRate > 0 then
    Game_SetSimRate(simRate)
end
SkirmishEnd_GameOver = false
local quitting = false

-- A rule of the global state: it only notes the game over (it runs inside the step).
function SkirmishEnd_OnGameOver()
    SkirmishEnd_GameOver = true
end

function SkirmishEnd_Check()
    if SkirmishEnd_GameOver and not quitting then
        quitting = true
        Game_QuitApp()
    end
end

if Rule_AddEvent ~= nil then
    Rule_AddEvent(SkirmishEnd_OnGameOver, GE_GameOver)
end
timer_addframe("SkirmishEnd_Check()")
timer_addonce("Game_QuitApp()", seconds)
