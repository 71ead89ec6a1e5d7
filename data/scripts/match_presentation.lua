-- The presentation script of a headless match (the switch "presentation"): runs in the global
-- Lua state at mission start, with the sound and camera libraries. Every 20 simulated frames
-- it plays a sound at the gameplay camera's target area and a 2D interface sound, stopping
-- the previous 2D one; it reads a camera tuning value once. From simulated frame 60 on it asks
-- once for the world scene's atmosphere to blend into the sample "test_rain" over 2 seconds.
-- At simulated frame 100 it writes the presentation's physics world (when the setting
-- "Physics" is on) to the logs folder as "physics_snapshot.bullet". (The intro cinematic is
-- the scenario script's: it plays at the match start.)
-- Nothing here reaches the simulation.
-- Run from data/:  afl2 ... -presentation scripts/match_presentation.lua
local lastFrame = -1
local lastClick = 0
local blendAsked = false
Presentation_Distance = Camera_GetGameplayCameraTuningValue(13)

function Presentation_Sounds()
    local frame = getsimframe()
    if not blendAsked and frame >= 60 and Game_AtmosphereChangeOverTime ~= nil then
        blendAsked = true
        Game_AtmosphereChangeOverTime("test_rain", 2)
    end
    if frame == lastFrame or frame % 20 ~= 0 then
        return
    end
    lastFrame = frame
    Sound_Stop(lastClick)
    lastClick = Sound_Play2D("ui/presentation_tick")
    Sound_PlayAtLocation("ambience/ash_wind", {x = 0, y = 0, z = 0})
end

timer_addframe("Presentation_Sounds()")

local snapshotTaken = false
function Presentation_Physics()
    if snapshotTaken or getsimframe() < 100 or phy_visual_world_snapshot == nil then
        return
    end
    snapshotTaken = true
    phy_visual_world_snapshot("physics_snapshot.bullet")
end

timer_addframe("Presentation_Physics()")
