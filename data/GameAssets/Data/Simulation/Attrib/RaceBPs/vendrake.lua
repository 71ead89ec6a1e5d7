-- Race blueprint "vendrake" (docs/formats/races.md).
race_bag =
{
	race_id = 0,
	race_is_playable = true,
	race_name = "Vendrake",
	race_path =
	{
		path_name = "vendrakes",
	},
	hero_list =
	{
		{ name = "Warden of the Ford" },
		{ name = "Ashcaller" },
	},
}
