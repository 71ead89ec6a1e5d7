-- The small ragdoll seed of fuzz_physblueprint (fuzz/corpus/fuzz_physblueprint/
-- small_ragdoll.phyb): a ragdoll system only, of a box hull and a capsule arm joined by a ball
-- and a limited hinge, with both mappings (one bone left without a body). Made by physmake;
-- a ctest checks the seed against this layout.
PhysicsBlueprint = {
    systems = { { name = "ragdoll" } },
    ragdoll = {
        bodies = {
            { name = "rd_hull", shape = "box", size = { 0.4, 0.3, 0.2 }, position = { 0, 0.5, 0 },
              mass = 5 },
            { name = "rd_arm", shape = "capsule", height = 0.5, radius = 0.05,
              position = { 0.3, 0.5, 0 }, mass = 1 },
        },
        constraints = {
            { name = "rd_shoulder", kind = "ball", bodies = { "rd_hull", "rd_arm" },
              pivots = { { 0.2, 0, 0 }, { -0.1, 0, 0 } } },
            { name = "rd_elbow", kind = "limited_hinge", bodies = { "rd_hull", "rd_arm" },
              pivots = { { 0.2, 0, 0 }, { -0.1, 0, 0 } }, axes = { { 0, 0, 1 }, { 0, 0, 1 } },
              limits = { -45, 45 } },
        },
        bone_to_body = {
            { bone = "hull", body = "rd_hull" },
            { bone = "arm", body = "rd_arm" },
            { bone = "hand", body = "rd_arm" },
        },
        body_to_bone = {
            { bone = "hull", body = "rd_hull" },
            { bone = "arm", body = "rd_arm" },
        },
    },
}
