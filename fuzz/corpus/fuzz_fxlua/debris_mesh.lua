-- A chunk of debris (the model art/fx/debris_chunk) thrown up from the effect's point: it rises
-- from 0.8 to 1.4 m over its 6 seconds (the offset is taken along the spun model's axes, so it
-- spins about Y only, which keeps the offset upright), grows from 1.2 to 1.6 times its size,
-- turns 30 degrees a second from a random start angle (up to a fifth faster), lit by the scene
-- and tested against its depth, and fades out over its last 1.2 s. Six seconds give a chunk
-- that "debris_spray" throws into the physics world the time to land and come to rest.
effect = {
    class = "FXMeshType",
    { name = "Duration", type = "VARTYPE_FLOAT", value = 6 },
    { name = "ScaleEpsilon", type = "VARTYPE_FLOAT", value = 0.1 },
    { name = "SpinEpsilonY", type = "VARTYPE_FLOAT", value = 0.2 },
    { name = "Scale", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 1.2, 1, 1.6 } },
    { name = "SpinY", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 3, 1, 3 } },
    { name = "Offset", type = "VARTYPE_ARRAY_TIMEVECTOR3",
      value = { entry_00 = { 0, 0, 0.8, 0 }, entry_01 = { 1, 0, 1.4, 0 } } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 255, 255, 255, 255 }, entry_01 = { 0.8, 255, 255, 255, 255 },
                entry_02 = { 1, 255, 255, 255, 0 } } },
    { name = "UseDepthTest", type = "VARTYPE_BOOL", value = 1 },
    { name = "EnableLighting", type = "VARTYPE_BOOL", value = 1 },
    { name = "Mesh", type = "VARTYPE_STRING", value = "debris_chunk" },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
}
