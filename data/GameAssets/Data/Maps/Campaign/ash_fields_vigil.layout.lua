-- Layout of the campaign map "Ash Fields Vigil": the sample map "Ash Fields"
-- (Maps/FreeForAll/ash_fields, whose layout describes the ground, cover and markers) with three
-- map players: the commander (1000) and the place of a co-operative partner (1001) on team 0,
-- and the mission's enemy (1002) on team 1, each at the start position of its slot on the
-- sample map's ring.
Layout =
{
	players =
	{
		{ id = 1000, team = 0, name = "Player 1" },
		{ id = 1001, team = 0, name = "Player 2" },
		{ id = 1002, team = 1, name = "Player 3" },
	},
	entities =
	{
		{ blueprint = "ebps\\markers\\starting_position", position = { x = 40, y = 0, z = 0 }, heading = { x = -1, z = 0 }, owner = 1000 },
		{ blueprint = "ebps\\markers\\starting_position", position = { x = 20, y = 0, z = 34.5 }, heading = { x = -20, z = -34.5 }, owner = 1001 },
		{ blueprint = "ebps\\markers\\starting_position", position = { x = -20, y = 0, z = 34.5 }, heading = { x = 20, z = -34.5 }, owner = 1002 },
		-- The first player's field bunker north-west of its start, its windows facing north.
		{ blueprint = "ebps\\vendrake\\ember_bunker", position = { x = 34, y = 0, z = 12 }, heading = { x = 0, z = 1 }, owner = 1000 },
		-- A low wall on the first player's way north, giving heavy cover on both long sides.
		{ blueprint = "ebps\\neutral\\ash_wall", position = { x = 36, y = 0, z = 19.5 }, heading = { x = 1, z = 0 } },
		-- A neutral strategic point east of the first player's start.
		{ blueprint = "ebps\\neutral\\strategic_point", position = { x = 50, y = 0, z = 8 }, heading = { x = 0, z = 1 } },
	},
	heights =
	{
		{ shape = "rect", x = 0, z = 52, half_x = 50, half_z = 3, height = 8 },
		{ shape = "rect", x = -25, z = 52, half_x = 4, half_z = 5, height = 0 },
		{ shape = "rect", x = 25, z = 52, half_x = 4, half_z = 5, height = 0 },
		{ shape = "circle", x = -45, z = -50, radius = 6, height = -2 },
	},
	water =
	{
		{ shape = "circle", x = -45, z = -50, radius = 7, height = 0.5 },
	},
	blocked =
	{
		{ shape = "rect", x = 48, z = -48, half_x = 5, half_z = 4 },
		{ shape = "circle", x = -52, z = 12, radius = 4, blocks = { land = true, light_crush = true, cant_build = true } },
	},
	cover =
	{
		{ shape = "rect", x = -25, z = 45, half_x = 5, half_z = 2, type = "tp_light" },
		{ shape = "rect", x = 25, z = 45, half_x = 5, half_z = 2, type = "tp_light" },
		{ shape = "circle", x = 0, z = 0, radius = 4, type = "tp_heavy" },
		-- Rubble south of the first player's field barracks (the scenario script's): its
		-- pickets lay their smoke barrage from here and so stand in light cover when they are
		-- ordered to keep vigil at the shrine east of it.
		{ shape = "rect", x = 54, z = -31, half_x = 4, half_z = 4, type = "tp_light" },
	},
	-- The ground: dirt everywhere, ash over the open field around the centre, rock along
	-- the ridge (its two gaps dirt again) and mud in the pond.
	materials =
	{
		{ shape = "rect", x = 0, z = 0, half_x = 128, half_z = 128, name = "dirt" },
		{ shape = "circle", x = 0, z = -5, radius = 36, name = "ash" },
		{ shape = "rect", x = 0, z = 52, half_x = 51, half_z = 4, name = "ridge_rock" },
		{ shape = "rect", x = -25, z = 52, half_x = 4, half_z = 5, name = "dirt" },
		{ shape = "rect", x = 25, z = 52, half_x = 4, half_z = 5, name = "dirt" },
		{ shape = "circle", x = -45, z = -50, radius = 7, name = "pond_mud" },
	},
	markers =
	{
		{ name = "centre", type = "basic_marker", position = { x = 0, y = 0, z = 0 }, radius = 12,
		  attributes = { label = "Ash Fields centre", value = 3 } },
		{ name = "east_gap", type = "area", position = { x = 25, y = 0, z = 52 }, width = 4, length = 5,
		  direction = { x = 0, z = 1 }, attributes = { label = "eastern ridge gap" } },
		-- The race of the scenario script: south of each gap, north of the western gap, and
		-- the gate north of the eastern one.
		{ name = "east_approach", type = "basic_marker", position = { x = 28, y = 0, z = 38 }, radius = 4 },
		{ name = "west_approach", type = "basic_marker", position = { x = -25, y = 0, z = 40 }, radius = 4 },
		{ name = "west_gap_north", type = "basic_marker", position = { x = -25, y = 0, z = 59 }, radius = 4 },
		{ name = "east_gate", type = "basic_marker", position = { x = 25, y = 0, z = 59 }, radius = 4,
		  attributes = { label = "east gate" } },
		-- Where the first player's field barracks (the scenario script's) sends the squads it
		-- trains.
		{ name = "barracks_rally", type = "basic_marker", position = { x = 46, y = 0, z = -16 }, radius = 3 },
	},
	paths =
	{
		{ name = "ash_patrol", points = { { x = -10, z = -20 }, { x = 10, z = -20 },
			{ x = 20, z = -35 }, { x = 0, z = -45 }, { x = -20, z = -35 } } },
	},
}
