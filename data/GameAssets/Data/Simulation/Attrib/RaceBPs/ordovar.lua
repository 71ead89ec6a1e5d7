-- Race blueprint "ordovar" (docs/formats/races.md).
race_bag =
{
	race_id = 1,
	race_is_playable = true,
	race_name = "Ordovar",
	race_path =
	{
		path_name = "ordovars",
	},
	hero_list =
	{
		{ name = "Iron Deacon" },
		{ name = "Lantern Captain" },
	},
}
