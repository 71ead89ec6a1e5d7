-- The models and atmospheres of the front-end screens that show a 3D scene
-- (docs/formats/frontendscene.md). One table per screen; "default" is the screen's entry for
-- any blueprint without an entry of its own. Models are named below "data:art/ui/models/",
-- atmosphere presets below "data:maps/atmospheres/" (without ".atmospherepreset").
ui_models = {
    main_menu = {
        default = { model = "stonehall", atmosphere = "frontend_day", exposureLow = 0.1, exposureHigh = 0.9, fov = 40 },
    },
    army_painter = {
        default = { model = "ember_rifleman", atmosphere = "frontend_day", fov = 35 },
    },
    hero_selection = {
        default = { model = "warden_of_the_ford", atmosphere = "frontend_day", exposureLow = 0.05, exposureHigh = 0.95, fov = 30 },
        ["ebps/races/ordovar/troops/deepcut_captain"] = { model = "deepcut_captain", atmosphere = "frontend_day", fov = 32 },
    },
    paperdoll = {
        default = { model = "warden_of_the_ford", fov = 28 },
    },
    race_selection = {
        default = { model = "ember_rifleman", atmosphere = "frontend_day", fov = 45 },
    },
}
