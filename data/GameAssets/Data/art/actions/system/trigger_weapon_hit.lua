-- "system\trigger_weapon_hit": a weapon hit on the ground, run by the terrain animator where a
-- shot or a shell lands: the hit action of the munition on the ground's material, named by the
-- terrain animator's parameters "weapon_munition" and "target_material".
name = "system\\trigger_weapon_hit"
commands = {
    { command = "trigger_weapon_hit", time = 0,
      args = { { name = "weapon_munition", value = "%weapon_munition" },
               { name = "target_material", value = "%target_material" } } },
}
