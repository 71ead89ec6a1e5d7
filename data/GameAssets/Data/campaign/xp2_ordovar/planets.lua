-- The star map of the Slate March: two planets of two locations each. A location's maps are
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
			{
				id = "cinder_hollow",
				name = 7200022,
				description = 7200023,
				banner_image_file_path = "campaign/locations/cinder_hollow_banner",
				initially_locked = false,
				maps = { "data:maps/campaign/cinder_hollow_raid" },
				stratagems = {
					{ ebp = "ebps\\neutral\\strategic_point", owner = "enemy" },
				},
				target_completion_seconds = 1200,
				vyrmid_weather_thresholds = { lvl_01_bound = 5, lvl_02_bound = 20 },
				weather_postfixes = { "_clear", "_ashfall", "_firestorm" },
				planet_state_ui_type = "simple",
				stratagems_ui_visible = true,
			},
		},
	},
	{
		id = "dolmara",
		name = 7200015,
		description = 7200016,
		sector_type = 7200017,
		grid_id = 7200018,
		population = 7200019,
		campaign_icon_path = "campaign/planets/dolmara_icon",
		briefing_location_image_file_path = "campaign/planets/dolmara_briefing",
		star_visible = false,
		locations = {
			{
				id = "ember_ford",
				name = 7200024,
				description = 7200025,
				banner_image_file_path = "campaign/locations/ember_ford_banner",
				initially_locked = true,
				maps = { "data:maps/campaign/ember_ford_hold" },
				stratagems = {
					{ ebp = "ebps\\neutral\\strategic_point", owner = "enemy" },
					{ ebp = "ebps\\neutral\\mending_post", owner = "enemy" },
				},
				target_completion_seconds = 1500,
				vyrmid_weather_thresholds = { lvl_01_bound = 15, lvl_02_bound = 30 },
				weather_postfixes = { "_clear", "_emberfall", "_firestorm" },
				planet_state_ui_type = "unique_and_animated",
				stratagems_ui_visible = true,
			},
			{
				id = "slate_quarry",
				name = 7200026,
				description = 7200027,
				banner_image_file_path = "campaign/locations/slate_quarry_banner",
				initially_locked = true,
				maps = { "data:maps/campaign/ember_ford_hold" },
				stratagems = {
					{ ebp = "ebps\\neutral\\mending_post", owner = "neutral" },
				},
				target_completion_seconds = 1200,
				vyrmid_weather_thresholds = { lvl_01_bound = 15, lvl_02_bound = 30 },
				weather_postfixes = { "_clear", "_emberfall", "_firestorm" },
				planet_state_ui_type = "simple",
				stratagems_ui_visible = false,
			},
		},
	},
}
