-- Mission-start exec script: quits the program after a number of seconds of play (the switch
-- "matchseconds", else 10); the match ends on the way out and its replay is complete.
local seconds = tonumber(cmdline_string("matchseconds")) or 10
timer_addonce("Game_QuitApp()", seconds)
