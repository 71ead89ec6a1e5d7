-- The set-up script of the switches "smoketest" and "perftest" (dev\smoketest-init.lua, run from
-- data/): the performance test's match as the tuning names it (its map, seed, slots and races),
-- played headless; the local player's slot stands idle. The map's script ends the match after a
-- fixed stretch of game time; the front end then traces the figures, and the program prints
-- the performance recorder's report and quits.
-- Run from data/:  afl2 -perftest

function SCRIPT_Before()
    SetupPerformanceTest()
end
