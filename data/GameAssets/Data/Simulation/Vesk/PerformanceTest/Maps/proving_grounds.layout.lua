-- Layout of the performance-test map "Proving Grounds" (docs/formats/scenariolayout.md): four
-- map players, two teams of two, each with a primary start position in a corner facing the
-- centre, so that every army meets the others on the open field.
Layout =
{
	players =
	{
		{ id = 1000, team = 0, name = "Player 1" },
		{ id = 1001, team = 0, name = "Player 2" },
		{ id = 1002, team = 1, name = "Player 3" },
		{ id = 1003, team = 1, name = "Player 4" },
	},
	entities =
	{
		{ blueprint = "ebps\\markers\\starting_position", position = { x = -40, y = 0, z = -40 }, heading = { x = 1, z = 1 }, owner = 1000 },
		{ blueprint = "ebps\\markers\\starting_position", position = { x = -40, y = 0, z = 40 }, heading = { x = 1, z = -1 }, owner = 1001 },
		{ blueprint = "ebps\\markers\\starting_position", position = { x = 40, y = 0, z = -40 }, heading = { x = -1, z = 1 }, owner = 1002 },
		{ blueprint = "ebps\\markers\\starting_position", position = { x = 40, y = 0, z = 40 }, heading = { x = -1, z = -1 }, owner = 1003 },
	},
}
