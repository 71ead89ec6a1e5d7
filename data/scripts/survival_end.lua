-- Mission-start exec script of a recorded survival match: the match steps as fast as the switch
-- "simrate" asks (Game_SetSimRate); with the switch "dev" the world is saved between two steps
-- once the frame of the switch "saveframe" (else 300) was simulated, as
-- "SAVE:survival_f<frame>.sv" (named after the frame asked for); the program quits as soon as
-- the game is over (the wave script's end), or after the switch "matchseconds" of wall time
-- (else 600) as a last resort; the match ends on the way out and its replay is complete.
local seconds = tonumber(cmdline_string("matchseconds")) or 600
local simRate = tonumber(cmdline_string("simrate"))
if simRate ~= nil and simRate > 0 then
    Game_SetSimRate(simRate)
end
local saveFrame = tonumber(cmdline_string("saveframe")) or 300
local saved = false
SurvivalEnd_GameOver = false
local quitting = false

-- A rule of the global state: it only notes the game over (it runs inside the step).
function SurvivalEnd_OnGameOver()
    SurvivalEnd_GameOver = true
end

function SurvivalEnd_Check()
    if not saved and getsimframe() >= saveFrame then
        saved = true
        if savegame == nil then
            print("afl2: survival save: no developer functions (start with -dev)")
        else
            savegame("SAVE:survival_f" .. saveFrame .. ".sv")
        end
    end
    if SurvivalEnd_GameOver and not quitting then
        quitting = true
        Game_QuitApp()
    end
end

if Rule_AddEvent ~= nil then
    Rule_AddEvent(SurvivalEnd_OnGameOver, GE_GameOver)
end
timer_addframe("SurvivalEnd_Check()")
timer_addonce("Game_QuitApp()", seconds)
