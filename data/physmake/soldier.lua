-- The sample soldier's physics (art/troops/soldier.model, data/modelmake/soldier.lua): while
-- healthy, one keyframed upright capsule of the figure's height that follows it and pushes debris aside; as a ragdoll,
-- four boxes on its pelvis, spine and legs, joined at the waist and the hips. Positions are the
-- rest pose's, in the model's space (y up, facing +z); pivots are in each body's own space.
-- Made by physmake into data/GameAssets/Data/art/troops/soldier_physics.phyb.
local limb = { friction = 0.8, restitution = 0.05 }

local function box(name, size, position, mass)
    return { name = name, shape = "box", size = size, position = position, mass = mass,
             friction = limb.friction, restitution = limb.restitution }
end

-- A hip: the leg swings about x, forward further than back.
local function hip(name, leg, side)
    return { name = name, kind = "limited_hinge", bodies = { "rd_pelvis", leg },
             pivots = { { side, 0, 0 }, { 0, 0.525, 0 } },
             axes = { { 1, 0, 0 }, { 1, 0, 0 } }, limits = { -100, 20 } }
end

PhysicsBlueprint = {
    systems = {
        {
            name = "healthy",
            bodies = {
                { name = "KFRB_soldier", shape = "capsule", height = 1.3, radius = 0.3,
                  position = { 0, 0.95, 0 }, mass = 80, friction = 0.5, restitution = 0 },
            },
        },
        { name = "ragdoll" },
    },
    ragdoll = {
        bodies = {
            box("rd_pelvis", { 0.35, 0.15, 0.22 }, { 0, 1.0, 0 }, 15),
            box("rd_torso", { 0.4, 0.55, 0.25 }, { 0, 1.35, 0 }, 25),
            box("rd_leg_l", { 0.14, 0.95, 0.16 }, { 0.1, 0.475, 0 }, 10),
            box("rd_leg_r", { 0.14, 0.95, 0.16 }, { -0.1, 0.475, 0 }, 10),
        },
        constraints = {
            { name = "rd_waist", kind = "cone_twist", bodies = { "rd_pelvis", "rd_torso" },
              pivots = { { 0, 0.2, 0 }, { 0, -0.15, 0 } }, axes = { { 0, 1, 0 }, { 0, 1, 0 } },
              twist = 20, cone = 35, plane = 25 },
            hip("rd_hip_l", "rd_leg_l", 0.1),
            hip("rd_hip_r", "rd_leg_r", -0.1),
        },
        bone_to_body = {
            { bone = "pelvis", body = "rd_pelvis" },
            { bone = "spine", body = "rd_torso" },
            { bone = "leg_l", body = "rd_leg_l" },
            { bone = "leg_r", body = "rd_leg_r" },
        },
        body_to_bone = {
            { bone = "pelvis", body = "rd_pelvis" },
            { bone = "spine", body = "rd_torso" },
            { bone = "leg_l", body = "rd_leg_l" },
            { bone = "leg_r", body = "rd_leg_r" },
        },
    },
}
