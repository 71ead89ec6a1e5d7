-- The environment effects move in unless they name another: full gravity and wind, a little
-- drag, objects moving free of their emitter in the world, facing their direction of travel,
-- bouncing off the ground at half their speed (only free objects meet the ground).
effect = {
    class = "FXSimpleEnvironment",
    { name = "Gravity", type = "VARTYPE_FLOAT", value = 1 },
    { name = "Wind", type = "VARTYPE_FLOAT", value = 1 },
    { name = "Attraction", type = "VARTYPE_FLOAT", value = 0 },
    { name = "Drag", type = "VARTYPE_FLOAT", value = 0.1 },
    { name = "Bounce", type = "VARTYPE_FLOAT", value = 0.5 },
    { name = "WaterCollide", type = "VARTYPE_BOOL", value = false },
    { name = "Position", type = "VARTYPE_INT", value = 0 },
    { name = "Orientation", type = "VARTYPE_INT", value = 0 },
    { name = "CollisionResponse", type = "VARTYPE_INT", value = 1 },
}
