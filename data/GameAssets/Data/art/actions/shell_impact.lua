-- "shell_impact": a mortar shell comes down. With the visual physics on, everything loose
-- within six metres of the impact is thrown outwards, hardest at the centre.
name = "shell_impact"
commands = {
    { command = "physics_sphere_explosion", time = 0,
      args = { { name = "center", value = "0 0 0" }, { name = "radius", value = "6" },
               { name = "innerMagnitude", value = "12" }, { name = "outerMagnitude", value = "2" } } },
}
