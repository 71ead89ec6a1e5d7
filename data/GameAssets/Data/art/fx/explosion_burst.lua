-- The burst of an explosion: about sixty embers ("explosion_ember") in the first fifth of a
-- second, thrown up into a wide cone at 7 to 11 m/s, falling and bouncing in the default
-- environment until they rest on the ground.
effect = {
    class = "FXSprayType",
    { name = "Emitter_Duration", type = "VARTYPE_FLOAT", value = 0.2 },
    { name = "Emitter_Rate", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 450, 1, 150 } },
    { name = "Emitter_Deviation", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 110, 1, 110 } },
    { name = "Emitter_InnerDeviation", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 20, 1, 20 } },
    { name = "Emitter_Direction", type = "VARTYPE_INT", value = 1 },
    { name = "Emitter_Offset", type = "VARTYPE_ARRAY_TIMEVECTOR3",
      value = { entry_00 = { 0, 0, 0.3, 0 }, entry_01 = { 1, 0, 0.3, 0 } } },
    { name = "Particle_Speed", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 11, 1, 7 } },
    { name = "Particle_Fx", type = "VARTYPE_STRING", value = "explosion_ember" },
    { name = "Particle_Environment", type = "VARTYPE_STRING", value = "default" },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
}
