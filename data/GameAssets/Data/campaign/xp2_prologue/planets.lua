-- The star map of the Ashen Prologue: Orveth with its one location. A location's maps are
-- the campaign versions of the sample maps; its stratagems are the strategic sites fought over
-- there. The weather of a location follows its planet's vyrmid rating: at or below the first
-- bound none, up to the second light, above it heavy (the map's weather postfix by level).

planets = {
	{
		id = "orveth",
		name = 7200010,
		description = 7200011,
		sector_type = 7200012,
		grid_id = 7200013,
		population = 7200014,
		campaign_icon_path = "campaign/planets/orveth_icon",
		briefing_location_image_file_path = "campaign/planets/orveth_briefing",
		star_visible = true,
		locations = {
			{
				id = "ashen_ridge",
				name = 7200020,
				description = 7200021,
				banner_image_file_path = "campaign/locations/ashen_ridge_banner",
				initially_locked = false,
				maps = { "data:maps/campaign/ash_fields_vigil" },
				stratagems = {
					{ ebp = "ebps\\neutral\\strategic_point", owner = "neutral" },
					{ ebp = "ebps\\neutral\\mending_post", owner = "self" },
				},
				target_completion_seconds = 900,
				vyrmid_weather_thresholds = { lvl_01_bound = 10, lvl_02_bound = 25 },
				weather_postfixes = { "_clear", "_ashfall", "_firestorm" },
				planet_state_ui_type = "animated",
				stratagems_ui_visible = true,
			},
		},
	},
}
