-- Layout of the sample map "Ember Crossing" (docs/formats/scenariolayout.md): two map players,
-- one on each bank, each with a primary start position facing the ford.
Layout =
{
	players =
	{
		{ id = 1000, team = 0, name = "Player 1" },
		{ id = 1001, team = 1, name = "Player 2" },
	},
	entities =
	{
		{ blueprint = "ebps\\markers\\starting_position", position = { x = -40, y = 0, z = -40 }, heading = { x = 1, z = 1 }, owner = 1000 },
		{ blueprint = "ebps\\markers\\starting_position", position = { x = 40, y = 0, z = 40 }, heading = { x = -1, z = -1 }, owner = 1001 },
	},
}
