-- Layout of the campaign map "Ember Ford Hold": the sample map "Ember Crossing"
-- (Maps/PvP/ember_crossing) with three map players: the commander (1000) and the place of a
-- co-operative partner (1001) on the south-west bank, team 0, and the mission's enemy (1002) on
-- the north-east bank, team 1.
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
		{ blueprint = "ebps\\markers\\starting_position", position = { x = -40, y = 0, z = -40 }, heading = { x = 1, z = 1 }, owner = 1000 },
		{ blueprint = "ebps\\markers\\starting_position", position = { x = 40, y = 0, z = 40 }, heading = { x = -1, z = -1 }, owner = 1002 },
		{ blueprint = "ebps\\markers\\starting_position", position = { x = -40, y = 0, z = -30 }, heading = { x = 1, z = 1 }, owner = 1001 },
	},
}
