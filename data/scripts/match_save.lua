-- Mission-start exec script of the recorded match when a resumed run follows: with the switch
-- "dev", saves the world between two steps once frame 50 (the switch "saveframe") was
-- simulated, as "SAVE:match_f50.sv" (named after the frame), then quits after a number of
-- seconds of play (the switch "matchseconds", else 10).
-- Run from data/:  afl2 -dev -Init scripts/match_record.lua -exec scripts/match_save.lua
local seconds = tonumber(cmdline_string("matchseconds")) or 10
local saveFrame = tonumber(cmdline_string("saveframe")) or 50
local saved = false

function MatchSave_Check()
    if not saved and getsimframe() >= saveFrame then
        saved = true
        if savegame == nil then
            print("afl2: match save: no developer functions (start with -dev)")
        else
            savegame("SAVE:match_f" .. saveFrame .. ".sv")
        end
    end
end

timer_addframe("MatchSave_Check()")
timer_addonce("Game_QuitApp()", seconds)
