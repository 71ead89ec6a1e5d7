-- The hero selection screen's scene (docs/formats/frontendscene.md): the idle animations the
-- hero on the pedestal picks from, and when it readies its weapon.
units = {
    {
        randomStates = {
            { "idle_variant", "look_around", 2.0, 5.0, 3 },
            { "idle_variant", "check_weapon", 4.0, 8.0, 1 },
        },
    },
}
weaponReadyTime = 1.5
weaponFireTime = 2.25
