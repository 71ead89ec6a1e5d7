-- The last stand of the Slate March: hold Ember Ford against the whole Vendrake tide.

ember_ford_hold = {
	quest_type = "defend",
	name = 7200070,
	days_till_expiry = 2,
	briefing_text_array = { 7200071, 7200072 },
	primary_objectives = { 7200073 },
	secondary_objectives = { 7200074 },
	mission_details_text = 7200075,
	target_completion_seconds = 1500,

	vesk_data = {
		hold_seconds = 600,
		ford_markers = { north = "mkr_ford_north", south = "mkr_ford_south" },
		waves = { 3, 4, 6 },
	},

	non_human_teams = {
		{
			allied = true,
			players = {
				{ name = 7200063, race = "ordovar", chapter_key_name = "ordovar_iron_guard" },
			},
		},
		{
			allied = false,
			players = {
				{ name = 7200060, race = "vendrake", chapter_key_name = "vendrake_tide" },
			},
		},
	},

	animatic_file_path = "movies/campaign/xp2/ford_intro",
	outro_animatic_file_path = {
		{ threshold = 0, movie = "movies/campaign/xp2/ford_outro_fallen" },
		{ threshold = 75, movie = "movies/campaign/xp2/ford_outro_held" },
	},
	loading_screen_file_path = "campaign/loading/ember_ford",
	tooltip_banner_image_file_path = "campaign/banners/ember_ford_hold_tooltip",
	briefing_banner_image_file_path = "campaign/banners/ember_ford_hold_briefing",
	map_override_path = "data:maps/campaign/ember_ford_hold",

	intel_text_1 = 7200076,
	mission_intel_title_text_0 = 7200077,
	mission_intel_text_0 = 7200078,

	mission_ui_type = "defend",
	planet_blip_id = 3,

	rewards = {
		experience = 900,
		armybuilder_wargear = "wargear\\wargear\\ember_blade",
	},
}
