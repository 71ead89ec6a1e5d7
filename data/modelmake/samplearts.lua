-- The models of the sample blueprints: simple shapes, one per blueprint named like it (a
-- blueprint's first model is the model of its own name), and the rubble of each building.
-- Format: docs/formats/modelmake.md.

local function material(name, r, g, b)
    return { name = name, shader = "afl2_unit", variables = { diffuseColour = { r, g, b, 1 } } }
end

-- One detail level of the given shapes, all in one material.
local function model(name, colour, shapes)
    local parts = {}
    for i = 1, #shapes do
        parts[i] = { shape = shapes[i].name, material = colour.name }
    end
    return {
        name = name,
        materials = { colour },
        shapes = shapes,
        groups = { { name = "full", parts = parts } },
        levels = { "full" },
    }
end

-- The front end's squad window: a low plate the posed units stand on, with the markers our
-- scene scripts name (data/GameAssets/Data/UI/movies/front_end/*.lua): "unit" in the middle,
-- "unit_01" to "unit_04" in a row across it, and "camera" in front of it, turned to look back
-- at the row along its Z axis.
local function squad_window(name, colour)
    local made = model(name, colour, {
        { name = "plate", kind = "box", size = { 6, 0.1, 3 }, centre = { 0, -0.05, 0 } },
    })
    made.markers = {
        { name = "unit" },
        { name = "unit_01", position = { -1.8, 0, 0 } },
        { name = "unit_02", position = { -0.6, 0, 0 } },
        { name = "unit_03", position = { 0.6, 0, 0 } },
        { name = "unit_04", position = { 1.8, 0, 0 } },
        { name = "camera", rotation = { 0, 1, 0, 180 }, position = { 0, 1.2, 5 } },
    }
    return made
end

local ordovar = material("art/materials/_sample_ordovar", 0.45, 0.42, 0.38)
local vendrake = material("art/materials/_sample_vendrake", 0.55, 0.22, 0.12)
local neutral = material("art/materials/_sample_neutral", 0.5, 0.5, 0.45)
local rubble = material("art/materials/_sample_rubble", 0.3, 0.28, 0.26)


-- A figure: a body and a head, about 1.8 tall.
local function troop(name, colour)
    return model(name, colour, {
        { name = "body", kind = "box", size = { 0.6, 1.4, 0.4 }, centre = { 0, 0.7, 0 } },
        { name = "head", kind = "box", size = { 0.3, 0.3, 0.3 }, centre = { 0, 1.6, 0 } },
    })
end

-- A box vehicle: a hull and a turret.
local function vehicle(name, colour)
    return model(name, colour, {
        { name = "hull", kind = "box", size = { 2, 1, 3 }, centre = { 0, 0.5, 0 } },
        { name = "turret", kind = "box", size = { 1, 0.5, 1.2 }, centre = { 0, 1.25, -0.2 } },
    })
end

-- A building and its rubble. A building's "damage_state" becomes "wreck" when it is
-- destroyed: it then attaches the blueprint of its rubble (`rubbleBlueprint`).
local function building(name, colour, rubbleBlueprint)
    local made = model(name, colour, {
        { name = "walls", kind = "box", size = { 6, 4, 6 }, centre = { 0, 2, 0 } },
    })
    made.states = { { name = "damage_state", values = { "none", "damaged", "wreck" }, default = "none" } }
    made.actions = {
        { name = "attach_rubble", commands = {
            { command = "animator_attachment",
              arguments = { attachment_name = rubbleBlueprint, enable = "true" } } } },
    }
    made.behaviours = {
        { name = "wrecked", when = { { state = "damage_state", value = "wreck" } },
          enter = "attach_rubble" },
    }
    return made
end
local function ruin(name)
    return model(name, rubble, {
        { name = "heap", kind = "box", size = { 6, 0.8, 6 }, centre = { 0, 0.4, 0 } },
    })
end

local function prop(name, colour)
    return model(name, colour, {
        { name = "post", kind = "cylinder", radius = 0.5, height = 1.5, sides = 8,
          centre = { 0, 0.75, 0 } },
    })
end

-- A mortar shell. The match sets its "projectile_progress" to 1 when it comes down: it then
-- plays the global action "shell_impact" (Art\Actions), which throws loose things about.
local function shell(name, colour)
    local made = model(name, colour, {
        { name = "shell", kind = "cylinder", radius = 0.1, height = 0.4, sides = 6 },
    })
    made.variables = { { name = "projectile_progress", default = 0, minimum = 0, maximum = 1 } }
    made.behaviours = {
        { name = "impact", when = { { variable = "projectile_progress", op = ">=", value = 1 } },
          enter = "shell_impact" },
    }
    return made
end

models = {
    troop("art/races/ordovar/troops/deepcut_captain", ordovar),
    troop("art/races/ordovar/troops/quarry_slinger", ordovar),
    troop("art/races/vendrake/troops/ash_kite", vendrake),
    troop("art/races/vendrake/troops/cinder_raider", vendrake),
    troop("art/races/vendrake/troops/warden_of_the_ford", vendrake),
    troop("vendrake/infantry/ember_sentry", vendrake),
    vehicle("art/races/ordovar/troops/slate_breaker", ordovar),
    building("art/races/ordovar/structures/stonehall", ordovar, "art\\races\\ordovar\\structures\\stonehall_rubble"),
    ruin("art/races/ordovar/structures/stonehall_rubble"),
    building("art/races/vendrake/structures/ashkeep", vendrake, "art\\races\\vendrake\\structures\\ashkeep_rubble"),
    ruin("art/races/vendrake/structures/ashkeep_rubble"),
    building("art/races/vendrake/structures/drill_yard", vendrake, "art\\races\\vendrake\\structures\\drill_yard_rubble"),
    ruin("art/races/vendrake/structures/drill_yard_rubble"),
    building("art/races/vendrake/structures/ember_bunker", vendrake, "art\\races\\vendrake\\structures\\ember_bunker_rubble"),
    ruin("art/races/vendrake/structures/ember_bunker_rubble"),
    building("art/races/vendrake/structures/ember_mine", vendrake, "art\\races\\vendrake\\structures\\ember_mine_rubble"),
    ruin("art/races/vendrake/structures/ember_mine_rubble"),
    prop("art/neutral/ash_shrine", neutral),
    prop("art/neutral/ash_wall", neutral),
    prop("art/neutral/mender", neutral),
    prop("art/neutral/mending_post", neutral),
    prop("art/neutral/rockfall_cairn", neutral),
    prop("art/neutral/strategic_point", neutral),
    prop("art/neutral/wargear_drop", neutral),
    prop("art/markers/starting_position", neutral),
    shell("art/races/vendrake/projectiles/ash_mortar_shell", vendrake),
    ruin("art/props/building_block_rubble"),
    squad_window("art/ui/scenes/squad_window", neutral),
}
