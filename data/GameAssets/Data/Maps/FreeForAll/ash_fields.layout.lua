-- Layout of the sample map "Ash Fields" (docs/formats/scenariolayout.md): six map players, each
-- its own team, with one primary start position each on a ring around the centre.
Layout =
{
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
	},
}
