-- "walk": the soldier's walk, started while its "Velocity" is above 0.1: the walk template, and
-- a foot fall on each step of the one-second cycle.
name = "walk"
commands = {
    { command = "setstate", time = 0,
      args = { { name = "StateMachine", value = "animation_template" },
               { name = "State", value = "walk" } } },
    { command = "trigger_footfall", time = 0.25, args = { { name = "unit_type", value = "infantry" } } },
    { command = "trigger_footfall", time = 0.75, args = { { name = "unit_type", value = "infantry" } } },
}
