-- Mission-start exec script of the recorded match when a resumed run follows: with the switch
-- "dev", saves the world between two steps once each frame of the switch "saveframe" (a
-- comma-separated list, else 50) was simulated, as "SAVE:match_f<frame>.sv" (named after the
-- frame asked for), then quits a second after the game is over, once the frame of the switch
-- "quitframe" was simulated, or after a number of seconds of game time (the switch
-- "matchseconds", else 10: that many seconds' steps simulated, or four times as many seconds
-- of wall time and three more as a last resort), whichever comes first. With the switch
-- "simrate" the match steps that many times a second of wall time (Game_SetSimRate) instead of
-- in real time. With "dev" it also gives each player's starting squads a
-- fixed list of orders (below) through the match's command path, as a player's clicks would:
-- they are synchronised and recorded, so the replay plays them back.
-- Run from data/:  afl2 -dev -Init scripts/match_record.lua -exec scripts/match_save.lua
local seconds = tonumber(cmdline_string("matchseconds")) or 10
local quitFrame = tonumber(cmdline_string("quitframe"))
-- The simulation's steps in a second of game time.
local stepsPerSecond = 10
local secondsFrame = math.floor(seconds * stepsPerSecond)
if quitFrame == nil or secondsFrame < quitFrame then
    quitFrame = secondsFrame
end
local simRate = tonumber(cmdline_string("simrate"))
if simRate ~= nil and simRate > 0 then
    Game_SetSimRate(simRate)
end
local saveFrames = {}
for frame in string.gmatch(cmdline_string("saveframe") or "", "%d+") do
    saveFrames[#saveFrames + 1] = tonumber(frame)
end
if #saveFrames == 0 then
    saveFrames[1] = 50
end
table.sort(saveFrames)
local nextSave = 1

-- The squads each slot (0 based) has before the scenario script spawns its own (at half a
-- second) are selected at frame 2; then, at the given frames, each slot's selection is moved,
-- sent on an attack-move and stopped, on its own side of the map, clear of the scripted race.
-- The list is handed over once; the game sends each order with the sync command of its frame.
local orderCodes = {SCMD_Stop = 43, SCMD_Move = 44, SCMD_AttackMove = 52}
local orders = {
    {frame = 12, slot = 0, order = "SCMD_Move", x = 46, z = -10},
    {frame = 12, slot = 1, order = "SCMD_Move", x = 14, z = 44},
    {frame = 24, slot = 0, order = "SCMD_AttackMove", x = 40, z = -18},
    {frame = 24, slot = 1, order = "SCMD_AttackMove", x = 8, z = 40},
    {frame = 36, slot = 0, order = "SCMD_Stop", x = 0, z = 0},
    {frame = 36, slot = 1, order = "SCMD_Stop", x = 0, z = 0},
}
if ordersquads ~= nil then
    selectsquads(0, 2)
    selectsquads(1, 2)
    for _, o in ipairs(orders) do
        ordersquads(o.slot, orderCodes[o.order], o.x, o.z, o.frame)
    end
end

EndMatch_GameOver = false
local quitting = false

-- A rule of the global state: it only notes the game over (it runs inside the step).
function EndMatch_OnGameOver()
    EndMatch_GameOver = true
end

function MatchSave_Check()
    if pumpsquadorders ~= nil then
        pumpsquadorders()
    end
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
timer_addonce("Game_QuitApp()", seconds * 4 + 3)
