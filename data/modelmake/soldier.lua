-- The sample soldier: a skinned figure of boxes (about 1.9 units tall, standing on y = 0,
-- facing +z) on a skeleton of 10 bones, carrying a rifle in its right hand. Its animations are
-- key frames of the bones' local rotations (an axis and an angle in degrees) and positions;
-- modelmake samples them at 30 keys a second. Format: docs/formats/modelmake.md.

-- A rotation of `degrees` about the x axis (the limbs swing about it).
local function swing(degrees)
    return { 1, 0, 0, degrees }
end

-- The soldier model named `name`: its walk and run are driven by the variable `drive` (walking
-- from `walkAt`). A mortal soldier also has the states, the event "Death" and the variables of
-- a unit of the match (heading, turn rate and health) and the clip "death", which the tree
-- holds once its health is gone.
local function soldier(name, drive, walkAt, mortal)
    local model = {
        name = name,
        materials = {
            {
                name = "art/materials/_soldier", shader = "afl2_unit",
                variables = { diffuseColour = { 0.42, 0.47, 0.30, 1 } },
            },
            {
                name = "art/materials/_soldier_rifle", shader = "afl2_wargear",
                variables = { diffuseColour = { 0.18, 0.18, 0.2, 1 } },
            },
        },

        -- Parents first; positions relative to the parent.
        bones = {
            { name = "pelvis", position = { 0, 1.0, 0 } },
            { name = "spine", parent = "pelvis", position = { 0, 0.2, 0 } },
            { name = "head", parent = "spine", position = { 0, 0.45, 0 } },
            { name = "upperarm_l", parent = "spine", position = { 0.25, 0.35, 0 } },
            { name = "forearm_l", parent = "upperarm_l", position = { 0, -0.3, 0 } },
            { name = "upperarm_r", parent = "spine", position = { -0.25, 0.35, 0 } },
            { name = "forearm_r", parent = "upperarm_r", position = { 0, -0.3, 0 } },
            { name = "hand_r", parent = "forearm_r", position = { 0, -0.25, 0 } },
            { name = "leg_l", parent = "pelvis", position = { 0.1, 0, 0 } },
            { name = "leg_r", parent = "pelvis", position = { -0.1, 0, 0 } },
        },

        -- Shapes in the rest pose, each following its bone; the elbows follow both arm bones
        -- half and half.
        shapes = {
            { name = "hips", kind = "box", size = { 0.35, 0.15, 0.22 }, centre = { 0, 1.0, 0 },
              skin = { { bone = "pelvis", weight = 1 } } },
            { name = "torso", kind = "box", size = { 0.4, 0.55, 0.25 }, centre = { 0, 1.35, 0 },
              skin = { { bone = "spine", weight = 1 } } },
            { name = "head", kind = "box", size = { 0.22, 0.25, 0.22 }, centre = { 0, 1.78, 0 },
              skin = { { bone = "head", weight = 1 } } },
            { name = "upperarm_l", kind = "box", size = { 0.1, 0.23, 0.1 },
              centre = { 0.25, 1.43, 0 }, skin = { { bone = "upperarm_l", weight = 1 } } },
            { name = "elbow_l", kind = "box", size = { 0.1, 0.06, 0.1 }, centre = { 0.25, 1.25, 0 },
              skin = { { bone = "upperarm_l", weight = 0.5 }, { bone = "forearm_l", weight = 0.5 } } },
            { name = "forearm_l", kind = "box", size = { 0.09, 0.24, 0.09 },
              centre = { 0.25, 1.1, 0 }, skin = { { bone = "forearm_l", weight = 1 } } },
            { name = "upperarm_r", kind = "box", size = { 0.1, 0.23, 0.1 },
              centre = { -0.25, 1.43, 0 }, skin = { { bone = "upperarm_r", weight = 1 } } },
            { name = "elbow_r", kind = "box", size = { 0.1, 0.06, 0.1 },
              centre = { -0.25, 1.25, 0 },
              skin = { { bone = "upperarm_r", weight = 0.5 }, { bone = "forearm_r", weight = 0.5 } } },
            { name = "forearm_r", kind = "box", size = { 0.09, 0.24, 0.09 },
              centre = { -0.25, 1.1, 0 }, skin = { { bone = "forearm_r", weight = 1 } } },
            { name = "hand_r", kind = "box", size = { 0.08, 0.08, 0.08 },
              centre = { -0.25, 0.95, 0 }, skin = { { bone = "hand_r", weight = 1 } } },
            { name = "leg_l", kind = "box", size = { 0.14, 0.95, 0.16 },
              centre = { 0.1, 0.475, 0 }, skin = { { bone = "leg_l", weight = 1 } } },
            { name = "leg_r", kind = "box", size = { 0.14, 0.95, 0.16 },
              centre = { -0.1, 0.475, 0 }, skin = { { bone = "leg_r", weight = 1 } } },
            { name = "rifle", kind = "box", size = { 0.05, 0.08, 0.8 },
              centre = { -0.25, 0.95, 0.3 }, skin = { { bone = "hand_r", weight = 1 } } },
        },
        groups = {
            {
                name = "soldier_full",
                parts = {
                    { shape = "hips", material = "art/materials/_soldier" },
                    { shape = "torso", material = "art/materials/_soldier" },
                    { shape = "head", material = "art/materials/_soldier" },
                    { shape = "upperarm_l", material = "art/materials/_soldier" },
                    { shape = "elbow_l", material = "art/materials/_soldier" },
                    { shape = "forearm_l", material = "art/materials/_soldier" },
                    { shape = "upperarm_r", material = "art/materials/_soldier" },
                    { shape = "elbow_r", material = "art/materials/_soldier" },
                    { shape = "forearm_r", material = "art/materials/_soldier" },
                    { shape = "hand_r", material = "art/materials/_soldier" },
                    { shape = "leg_l", material = "art/materials/_soldier" },
                    { shape = "leg_r", material = "art/materials/_soldier" },
                    -- In a node of its own, which the mesh selector shows and hides.
                    { shape = "rifle", material = "art/materials/_soldier_rifle", node = "rifle" },
                },
            },
        },
        levels = { "soldier_full" },
        attributes = {
            { name = "kind", type = "text", value = "soldier" },
        },

        -- The hand and the rifle's muzzle (0.7 in front of the hand); either may be picked
        -- at random as "fire_points".
        markers = {
            { name = "hand_r", bone = "hand_r", position = { 0, -0.05, 0 } },
            { name = "muzzle", bone = "hand_r", position = { 0, -0.05, 0.7 } },
        },
        marker_groups = {
            { name = "fire_points", members = { "hand_r", "muzzle" } },
        },

        animations = {
            -- Breathing and a look round.
            {
                name = "idle", length = 2,
                tracks = {
                    { bone = "spine", keys = {
                        { time = 0, rotation = swing(0) },
                        { time = 1, rotation = swing(3) },
                        { time = 2, rotation = swing(0) } } },
                    { bone = "head", keys = {
                        { time = 0, rotation = { 0, 1, 0, 0 } },
                        { time = 1, rotation = { 0, 1, 0, 10 } },
                        { time = 2, rotation = { 0, 1, 0, 0 } } } },
                },
            },
            -- One stride of each leg, the arms swinging against them, the hips bobbing.
            {
                name = "walk", length = 1,
                tracks = {
                    { bone = "pelvis", keys = {
                        { time = 0, position = { 0, 1.0, 0 } },
                        { time = 0.25, position = { 0, 1.03, 0 } },
                        { time = 0.5, position = { 0, 1.0, 0 } },
                        { time = 0.75, position = { 0, 1.03, 0 } },
                        { time = 1, position = { 0, 1.0, 0 } } } },
                    { bone = "leg_l", keys = {
                        { time = 0, rotation = swing(25) },
                        { time = 0.5, rotation = swing(-25) },
                        { time = 1, rotation = swing(25) } } },
                    { bone = "leg_r", keys = {
                        { time = 0, rotation = swing(-25) },
                        { time = 0.5, rotation = swing(25) },
                        { time = 1, rotation = swing(-25) } } },
                    { bone = "upperarm_l", keys = {
                        { time = 0, rotation = swing(-15) },
                        { time = 0.5, rotation = swing(15) },
                        { time = 1, rotation = swing(-15) } } },
                    { bone = "upperarm_r", keys = {
                        { time = 0, rotation = swing(15) },
                        { time = 0.5, rotation = swing(-15) },
                        { time = 1, rotation = swing(15) } } },
                },
            },
            -- The stride of a run: wider swings, the left forearm bent.
            {
                name = "run", length = 1,
                tracks = {
                    { bone = "leg_l", keys = {
                        { time = 0, rotation = swing(45) },
                        { time = 0.5, rotation = swing(-45) },
                        { time = 1, rotation = swing(45) } } },
                    { bone = "leg_r", keys = {
                        { time = 0, rotation = swing(-45) },
                        { time = 0.5, rotation = swing(45) },
                        { time = 1, rotation = swing(-45) } } },
                    { bone = "upperarm_l", keys = {
                        { time = 0, rotation = swing(-30) },
                        { time = 0.5, rotation = swing(30) },
                        { time = 1, rotation = swing(-30) } } },
                    { bone = "forearm_l", keys = { { time = 0, rotation = swing(-40) } } },
                },
            },
            -- Bringing the rifle up (the arm swings forward).
            {
                name = "raise", length = 0.3,
                tracks = {
                    { bone = "upperarm_r", keys = {
                        { time = 0, rotation = swing(0) },
                        { time = 0.3, rotation = swing(-70) } } },
                },
            },
            -- One shot: the arm held forward kicks back and settles.
            {
                name = "fire", length = 0.4,
                tracks = {
                    { bone = "upperarm_r", keys = {
                        { time = 0, rotation = swing(-70) },
                        { time = 0.1, rotation = swing(-78) },
                        { time = 0.4, rotation = swing(-70) } } },
                    { bone = "spine", keys = {
                        { time = 0, rotation = swing(0) },
                        { time = 0.1, rotation = swing(-4) },
                        { time = 0.4, rotation = swing(0) } } },
                },
            },
        },
        -- Walking into running as the drive variable rises from 1 to 3.
        matrix_animations = {
            {
                name = "move", parameters = { drive },
                layers = {
                    { animation = "walk", position = { 1 }, extent = { 2 } },
                    { animation = "run", position = { 3 }, extent = { 2 } },
                },
            },
        },
        -- Two shots with a pause between them.
        discontinuous_animations = {
            {
                name = "combo",
                entries = { { animation = "fire", start = 0 }, { animation = "fire", start = 0.6 } },
            },
        },

        variables = {
            { name = drive, default = 0, minimum = 0, maximum = 10 },
            { name = "firing", default = 0, minimum = 0, maximum = 1 },
            { name = "armed", default = 1, minimum = 0, maximum = 1 },
        },
        actions = {
            { name = "equip", commands = { { command = "sound", arguments = { name = "soldier_equip" } } } },
            { name = "shoulder_rifle", commands = { { command = "sound", arguments = { name = "rifle_shoulder" } } } },
            { name = "muzzle_flash", commands = {
                { command = "effect", arguments = { name = "muzzle_flash", marker = "muzzle" } },
                { command = "sound", arguments = { name = "rifle_shot" } } } },
            { name = "lower_rifle", commands = { { command = "sound", arguments = { name = "rifle_lower" } } } },
            { name = "footstep", commands = { { command = "sound", arguments = { name = "footstep" } } } },
            { name = "stop_footsteps", commands = { { command = "sound", arguments = { name = "footstep_stop" } } } },
        },
        start_actions = { "equip" },

        -- One weapon set, "rifle", holding the states.
        motion_tree = {
            nodes = {
                {
                    name = "rifle",
                    children = {
                        { name = "idle", motion = "idle", marked = true },
                        { name = "walk", motion = "walk" },
                        { name = "move", motion = "move" },
                        { name = "fire", motion = "fire", mode = "once" },
                        { name = "combo", motion = "combo", mode = "once" },
                    },
                },
            },
            transitions = {
                { from = "rifle|idle", to = "rifle|walk", kind = "linear", time = 0.5,
                  when = { { variable = drive, op = ">=", value = walkAt } } },
                { from = "rifle|walk", to = "rifle|idle", kind = "linear", time = 0.5,
                  when = { { variable = drive, op = "<", value = walkAt } } },
                { from = "rifle|walk", to = "rifle|move", kind = "linear", time = 0.3,
                  when = { { variable = drive, op = ">=", value = 1.5 } } },
                { from = "rifle|move", to = "rifle|walk", kind = "linear", time = 0.3,
                  when = { { variable = drive, op = "<", value = 1.5 } } },
                -- The fades (0.2 s in, 0.3 s out) are longer than "raise" (0.3 s), so
                -- they are scaled to fit it: 0.12 s and 0.18 s, with no hold.
                { from = "rifle|idle", to = "rifle|fire", kind = "anim", time = 0.2,
                  second_time = 0.3, motion = "raise",
                  when = { { variable = "firing", op = "==", value = 1 } } },
                { from = "rifle|fire", to = "rifle|idle", kind = "linear", time = 0.2,
                  when = { { variable = "firing", op = "==", value = 0 } } },
            },
        },

        -- One event in each window: the insertion, the run (a time), the exit and the removal
        -- of a play state.
        events = {
            { animation = "fire", window = "insert", action = "shoulder_rifle" },
            { animation = "fire", time = 0.05, action = "muzzle_flash",
              when = { { variable = "armed", op = "==", value = 1 } } },
            { animation = "fire", window = "exit", action = "lower_rifle" },
            { animation = "walk", time = 0.25, action = "footstep" },
            { animation = "walk", time = 0.75, action = "footstep" },
            { animation = "walk", window = "remove", action = "stop_footsteps" },
        },

        -- The rifle shows while the soldier is armed.
        mesh_selectors = {
            { name = "rifle", nodes = { "rifle" },
              when = { { variable = "armed", op = "==", value = 1 } } },
        },
    }

    if not mortal then
        return model
    end
    -- The match's rifleman plays its shot through the sound that follows the muzzle marker.
    for _, action in ipairs(model.actions) do
        if action.name == "muzzle_flash" then
            action.commands[2] = { command = "sound_attach",
                arguments = { patch = "rifle_shot", marker = "muzzle" } }
        end
    end
    -- The states the match's records set; the terrain material's values are replaced by the
    -- terrain materials when the blueprint is loaded.
    model.states = {
        { name = "animation_template", values = { "idle", "walk", "death" }, default = "idle" },
        { name = "damage_state", values = { "none", "wreck" }, default = "none" },
        { name = "current_terrain_material", values = { "unknown" } },
    }
    model.dca_events = { "Death" }
    -- The global actions (Art\Actions) of walking and dying.
    model.behaviours = {
        { name = "walking", when = { { variable = drive, op = ">", value = 0.1 } }, enter = "walk" },
        { name = "dying", when = { { event = "Death" } }, enter = "death" },
    }
    local variables = model.variables
    variables[#variables + 1] = { name = "Direction", default = 0, minimum = 0, maximum = 360, wraps = true }
    variables[#variables + 1] = { name = "Turn_Rate", default = 0, minimum = -360, maximum = 360 }
    variables[#variables + 1] = { name = "Health", default = 1, minimum = 0, maximum = 1 }
    -- Falling backwards: the hips drop to the ground and the body tips over.
    local animations = model.animations
    animations[#animations + 1] = {
        name = "death", length = 1.2,
        tracks = {
            { bone = "pelvis", keys = {
                { time = 0, position = { 0, 1.0, 0 } },
                { time = 0.6, position = { 0, 0.5, 0 } },
                { time = 1.2, position = { 0, 0.15, 0 } } } },
            { bone = "spine", keys = {
                { time = 0, rotation = swing(0) },
                { time = 1.2, rotation = swing(-80) } } },
            { bone = "leg_l", keys = {
                { time = 0, rotation = swing(0) },
                { time = 1.2, rotation = swing(70) } } },
            { bone = "leg_r", keys = {
                { time = 0, rotation = swing(0) },
                { time = 1.2, rotation = swing(80) } } },
        },
    }
    -- Dying hands the skeleton to the soldier's ragdoll (data/physmake/soldier.lua, made into
    -- art/races/vendrake/troops/animations/soldier/ragdoll.phyb).
    model.ragdolls = { { animation = "death", ragdoll = "soldier" } }
    local rifle = model.motion_tree.nodes[1].children
    rifle[#rifle + 1] = { name = "death", motion = "death", mode = "hold" }
    local transitions = model.motion_tree.transitions
    local living = { "rifle|idle", "rifle|walk", "rifle|move" }
    for i = 1, #living do
        transitions[#transitions + 1] = { from = living[i], to = "rifle|death", kind = "linear",
            time = 0.2, when = { { variable = "Health", op = "<=", value = 0 } } }
    end
    return model
end

models = {
    soldier("art/troops/soldier", "speed", 0.5, false),
    -- The match's rifleman.
    soldier("art/races/vendrake/troops/ember_rifleman", "Velocity", 0.1, true),
}
