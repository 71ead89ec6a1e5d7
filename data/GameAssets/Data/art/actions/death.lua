-- "death": played on the event "Death": the death template, no health left, and the body
-- falling to the ground, raising a ring of dust where it lands. With the visual physics on, a
-- copy of the body falls as the soldier's ragdoll and stays behind as an orphan.
name = "death"
commands = {
    { command = "setstate", time = 0,
      args = { { name = "StateMachine", value = "animation_template" },
               { name = "State", value = "death" } } },
    { command = "setvariable", time = 0,
      args = { { name = "Variable", value = "Health" }, { name = "Value", value = 0 } } },
    { command = "physics_ragdoll_and_orphan", time = 0 },
    { command = "trigger_bodyfall", time = 0.6, args = { { name = "unit_type", value = "infantry" } } },
    { command = "fx_orphan", time = 0.6, args = { { name = "fx", value = "dust_ring" } } },
    { command = "animator_set_orphan_on_death", time = 0.6 },
}
