-- Mission-start exec script of match_ui.lua: at simulated frame 30 it asks the in-game
-- interface's cheat function for 99.9 of every resource (the interface sends the player command
-- PCMD_CheatResources with 99 through its command path, so it is synchronised and recorded),
-- and, in the same frame, asks the debug library (bound with "dev") for the picture of the
-- map's impassability, written between two steps to the log folder as debug_grid.png; then
-- quits after a number of seconds of game time (the switch "matchseconds", else 10). With the
-- switch "simrate" the match steps that many times a second (Game_SetSimRate).
-- Run from data/:  afl2 -dev -Init scripts/match_ui.lua -exec scripts/ui_cheat.lua
--   -presentation scripts/match_presentation.lua
local seconds = tonumber(cmdline_string("matchseconds")) or 10
local simRate = tonumber(cmdline_string("simrate"))
if simRate ~= nil and simRate > 0 then
    Game_SetSimRate(simRate)
end
local stepsPerSecond = 10
local quitFrame = math.floor(seconds * stepsPerSecond)
local cheatFrame = 30
local asked = false
local quitting = false

function UICheat_Check()
    local frame = getsimframe()
    if not asked and frame >= cheatFrame then
        asked = true
        if cheat_resources == nil then
            print("afl2: ui cheat: no cheat functions (start with -dev and a presentation)")
        else
            cheat_resources(99.9)
            print("afl2: ui cheat: cheat_resources(99.9) at frame " .. frame)
        end
        if Path_DumpImpassImage == nil then
            print("afl2: ui cheat: no debug library (start with -dev)")
        else
            Path_DumpImpassImage("debug_grid", false)
            print("afl2: ui cheat: debug grid picture asked at frame " .. frame)
        end
    end
    if frame >= quitFrame and not quitting then
        quitting = true
        Game_QuitApp()
    end
end

timer_addframe("UICheat_Check()")
timer_addonce("Game_QuitApp()", seconds * 4 + 3)
