-- Mission-start exec script: quits the program a second after the game is over, a second after
-- the frame of the switch "quitframe" was simulated (a replay's last recorded frame: the replay
-- stands on it), or after a number of seconds of play (the switch "matchseconds", else 10),
-- whichever comes first; the match ends on the way out and its replay is complete. With the
-- switch "simrate" the match steps that many times a second (Game_SetSimRate) instead of in
-- real time. With the switch "fixedframerate" each frame from now on counts 1/N seconds of game
-- time whatever the wall clock says (app_fixedframerate): the steps fall on the same frames and
-- the camera moves alike in every run, so a UI script's clicks on the ground repeat exactly.
-- With the switch "showuiframe" the in-game interface's HUD layers are shown (game_showui) once
-- that frame was simulated; the interface starts with them hidden. With the switches
-- "cheatframe" and "cheatresources" the local player is given that much of every resource once
-- that frame was simulated (cheat_resources: a player command, recorded like any order; the
-- match must allow cheats). With the switch "gameoverframes" the program quits that many frames
-- after the game is over instead of a second after it (the end-of-match window stays in view).
-- With the switch "matchend" set to "menu" a match is left for the front end instead
-- (Game_LeaveMatch: the program goes on in its menus, as after the pause menu's exit), and a
-- replay played back from the menus ends the program a second after its last recorded frame.
local seconds = tonumber(cmdline_string("matchseconds")) or 10
local quitFrame = tonumber(cmdline_string("quitframe"))
local toMenu = cmdline_string("matchend") == "menu" and Game_LeaveMatch ~= nil
local replayFrames = Game_GetReplayFrameCount ~= nil and Game_GetReplayFrameCount() or 0
if toMenu and quitFrame == nil and replayFrames > 0 then
    quitFrame = replayFrames
end
local simRate = tonumber(cmdline_string("simrate"))
if simRate ~= nil and simRate > 0 then
    Game_SetSimRate(simRate)
end
local fixedFrameRate = tonumber(cmdline_string("fixedframerate"))
if fixedFrameRate ~= nil and fixedFrameRate > 0 and app_fixedframerate ~= nil then
    app_fixedframerate(fixedFrameRate)
end
local showUIFrame = tonumber(cmdline_string("showuiframe"))
local cheatFrame = tonumber(cmdline_string("cheatframe"))
local cheatAmount = tonumber(cmdline_string("cheatresources"))
local cheated = false
local gameOverFrames = tonumber(cmdline_string("gameoverframes"))
local framesSinceGameOver = 0
EndMatch_GameOver = false
local quitting = false
local uiShown = false

-- What ends the run: the program's quit, or, with "matchend" "menu", leaving a match (a
-- replay's playback still quits).
function EndMatch_Ending()
    if toMenu and replayFrames == 0 then
        return "Game_LeaveMatch()"
    end
    return "Game_QuitApp()"
end

-- A rule of the global state: it only notes the game over (it runs inside the step).
function EndMatch_OnGameOver()
    EndMatch_GameOver = true
end

function EndMatch_Check()
    if showUIFrame ~= nil and not uiShown and getsimframe() >= showUIFrame then
        uiShown = true
        if game_showui == nil then
            print("afl2: end match: no game_showui (start with -dev and a presentation)")
        else
            game_showui(true)
            print("afl2: end match: HUD shown at frame " .. getsimframe())
        end
    end
    if cheatFrame ~= nil and cheatAmount ~= nil and not cheated and getsimframe() >= cheatFrame then
        cheated = true
        if cheat_resources == nil then
            print("afl2: end match: no cheat functions (start with -dev and a presentation)")
        else
            cheat_resources(cheatAmount)
            print("afl2: end match: " .. cheatAmount .. " of every resource at frame " .. getsimframe())
        end
    end
    if EndMatch_GameOver and gameOverFrames ~= nil then
        framesSinceGameOver = framesSinceGameOver + 1
        if framesSinceGameOver >= gameOverFrames and not quitting then
            quitting = true
            Game_QuitApp()
        end
        return
    end
    local reached = quitFrame ~= nil and getsimframe() >= quitFrame
    if (EndMatch_GameOver or reached) and not quitting then
        quitting = true
        timer_addonce(EndMatch_Ending(), 1)
    end
end

if Rule_AddEvent ~= nil then
    Rule_AddEvent(EndMatch_OnGameOver, GE_GameOver)
end
timer_addframe("EndMatch_Check()")
-- A replay played back from the menus runs to its last frame; the seconds then bound the
-- time after it (at the ten steps a second of play).
if toMenu and replayFrames > 0 then
    seconds = seconds + replayFrames / 10
end
timer_addonce(EndMatch_Ending(), seconds)
