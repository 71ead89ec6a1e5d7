-- A muzzle's flash: a burst of sparks ("muzzle_spark") thrown forward along the emitter's Y
-- axis in a cone of 25 degrees at 12 m/s, most of them in the first tenth of a second, falling
-- and bouncing in the default environment.
effect = {
    class = "FXSprayType",
    { name = "Emitter_Duration", type = "VARTYPE_FLOAT", value = 0.3 },
    { name = "Emitter_Rate", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 300, 0.3, 60, 1, 0 } },
    { name = "Emitter_Deviation", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 25, 1, 25 } },
    { name = "Emitter_Volume", type = "VARTYPE_ARRAY_TIMEVECTOR3",
      value = { entry_00 = { 0, 0.05, 0.05, 0.05 }, entry_01 = { 1, 0.05, 0.05, 0.05 } } },
    { name = "Emitter_Shape", type = "VARTYPE_INT", value = 1 },
    { name = "Particle_Speed", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 12, 1, 8 } },
    { name = "Particle_Scale", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 1, 1, 0.6 } },
    { name = "Particle_Fx", type = "VARTYPE_STRING", value = "muzzle_spark" },
    { name = "Particle_Environment", type = "VARTYPE_STRING", value = "default" },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
}
