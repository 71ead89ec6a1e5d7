-- A handful of debris chunks ("debris_mesh") thrown up and out in a cone of 60 degrees at
-- 6 m/s over half a second, in the physics-world environment "debris_world": while the physics
-- world runs each chunk is a body that tumbles, lands and comes to rest on the ground; without
-- it, or past the debris limit, the chunks fly in the default environment.
effect = {
    class = "FXSprayType",
    { name = "Emitter_Duration", type = "VARTYPE_FLOAT", value = 0.5 },
    { name = "Emitter_Rate", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 16, 1, 16 } },
    { name = "Emitter_Deviation", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 60, 1, 60 } },
    { name = "Emitter_Volume", type = "VARTYPE_ARRAY_TIMEVECTOR3",
      value = { entry_00 = { 0, 0.3, 0.1, 0.3 }, entry_01 = { 1, 0.3, 0.1, 0.3 } } },
    { name = "Emitter_Shape", type = "VARTYPE_INT", value = 1 },
    { name = "Particle_Speed", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 6, 1, 6 } },
    { name = "Particle_Fx", type = "VARTYPE_STRING", value = "debris_mesh" },
    { name = "Particle_Environment", type = "VARTYPE_STRING", value = "debris_world" },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
}
