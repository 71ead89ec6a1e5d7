-- Layout of the sample map "Ash Fields" (docs/formats/scenariolayout.md), 256 x 256 metres (its
-- header values): six map players, each its own team, with one primary start position each on a
-- ring around the centre. A ridge too
-- steep for land units runs across the north with two gaps, each with a band of light cover on
-- its south side; a pond deeper than the land limit lies in the south-west across the border of
-- two terrain chunks, two rock fields are
-- painted blocked, the centre gives heavy cover, and a patch of rubble south of the first
-- player's field barracks gives light cover. Markers name the centre (a circle), the
-- eastern ridge gap (a rectangle along the ridge) and the route points and gate of the scenario
-- script's race (circles). A waypoint path of five points loops through the open south for the
-- script's patrol. The first player has a field bunker north-west of its start, in the way of
-- its runners to the eastern gap (a static structure that bars movers: their paths go round it),
-- and a low wall of heavy cover on its way north. A neutral strategic point lies east of the
-- first player's start, and the marker "barracks_rally" south-east of it is where the field
-- barracks of the scenario script sends the squads it trains. The ground is dirt, with ash
-- over the open field around the centre, rock on the ridge and mud in the pond. An ash road
-- runs north through the western gap, three old scorch marks lie round the centre, and ash
-- grass grows in two patches south of the western gap. Loose crates, props that are only seen,
-- stand south-east of the second player's start, where the shells of the first player's mortar
-- team (the scenario script's) come down, within reach of their blasts. Its weather and light
-- are the atmosphere "ash_fields_day" (art/scenarios/atmospheres).
Layout =
{
	atmosphere = "ash_fields_day",
	players =
	{
		{ id = 1000, team = 0, name = "Player 1" },
		{ id = 1001, team = 1, name = "Player 2" },
		{ id = 1002, team = 2, name = "Player 3" },
		{ id = 1003, team = 3, name = "Player 4" },
		{ id = 1004, team = 4, name = "Player 5" },
		{ id = 1005, team = 5, name = "Player 6" },
	},
	entities =
	{
		{ blueprint = "ebps\\markers\\starting_position", position = { x = 40, y = 0, z = 0 }, heading = { x = -1, z = 0 }, owner = 1000 },
		{ blueprint = "ebps\\markers\\starting_position", position = { x = 20, y = 0, z = 34.5 }, heading = { x = -20, z = -34.5 }, owner = 1001 },
		{ blueprint = "ebps\\markers\\starting_position", position = { x = -20, y = 0, z = 34.5 }, heading = { x = 20, z = -34.5 }, owner = 1002 },
		{ blueprint = "ebps\\markers\\starting_position", position = { x = -40, y = 0, z = 0 }, heading = { x = 1, z = 0 }, owner = 1003 },
		{ blueprint = "ebps\\markers\\starting_position", position = { x = -20, y = 0, z = -34.5 }, heading = { x = 20, z = 34.5 }, owner = 1004 },
		{ blueprint = "ebps\\markers\\starting_position", position = { x = 20, y = 0, z = -34.5 }, heading = { x = -20, z = 34.5 }, owner = 1005 },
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
		{ shape = "circle", x = -36, z = -50, radius = 6, height = -2 },
	},
	water =
	{
		{ shape = "circle", x = -36, z = -50, radius = 7, height = 0.5 },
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
		{ shape = "circle", x = -36, z = -50, radius = 7, name = "pond_mud" },
	},
	-- Ash grass in two patches south of the western gap, either side of the road.
	grass =
	{
		{ shape = "circle", x = -38, z = 30, radius = 7, type = "ash_grass" },
		{ shape = "rect", x = -16, z = 36, half_x = 6, half_z = 4, type = "ash_grass" },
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
	-- The road through the western ridge gap, from the open field to the north edge.
	strips =
	{
		{ material = "road_ash", width = 4, points = { { x = -34, z = 22 }, { x = -28, z = 34 },
			{ x = -25, z = 44 }, { x = -25, z = 52 }, { x = -25, z = 60 }, { x = -21, z = 72 } } },
	},
	-- Loose crates south-east of the second player's stonehall, where the mortar team's shells
	-- land: visual-only props, thrown about by the shells' blasts when the visual physics runs.
	props =
	{
		{ art = "art\\props\\crate", position = { x = 25, y = 0, z = 30 } },
		{ art = "art\\props\\crate", position = { x = 26.5, y = 0, z = 28 }, heading = { x = 1, z = 1 } },
		{ art = "art\\props\\crate", position = { x = 24, y = 0, z = 27.5 }, heading = { x = -1, z = 2 } },
		{ art = "art\\props\\crate", position = { x = 27.5, y = 0, z = 30.5 }, heading = { x = 1, z = 0 } },
	},
	-- Old scorch marks round the centre, kept with the map.
	splats =
	{
		{ texture = "scorch_01", x = 8, z = -12, width = 5, depth = 5, angle = 0.4 },
		{ texture = "scorch_01", x = -14, z = 6, width = 4, depth = 4, angle = 1.1 },
		{ texture = "scorch_01", x = 18, z = 14, width = 6, depth = 6, angle = 2.0 },
	},
}
