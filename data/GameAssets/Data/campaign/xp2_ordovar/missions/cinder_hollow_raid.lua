-- Strike into Cinder Hollow and bring down the Vendrake warden who holds it.

cinder_hollow_raid = {
	quest_type = "assassinate",
	name = 7200050,
	days_till_expiry = 3,
	briefing_text_array = { 7200051 },
	quest_images = { "campaign/missions/cinder_hollow_raid_01" },
	primary_objectives = { 7200052 },
	mission_details_text = 7200053,
	target_completion_seconds = 1200,

	-- The warden and his guard; "boss" names the target of the assassination.
	vesk_data = {
		boss = "sbps\\vendrake\\ford_warden",
		boss_marker = "mkr_warden_camp",
		guard_count = 4,
		retreat_health = 0.25,
		patrol = { "mkr_patrol_01", "mkr_patrol_02", "mkr_patrol_03" },
	},

	non_human_teams = {
		{
			allied = false,
			players = {
				{ name = 7200061, race = "vendrake", chapter_key_name = "vendrake_tide" },
			},
		},
		{
			neutral = true,
			players = {
				{ name = 7200062, race = "ordovar", chapter_key_name = "ordovar_iron_guard" },
			},
		},
	},

	animatic_file_path = "movies/campaign/xp2/raid_intro",
	outro_animatic_file_path = "movies/campaign/xp2/raid_outro",
	loading_screen_file_path = "campaign/loading/cinder_hollow",
	tooltip_banner_image_file_path = "campaign/banners/cinder_hollow_raid_tooltip",
	briefing_banner_image_file_path = "campaign/banners/cinder_hollow_raid_briefing",

	-- Intel for the first and the third stage only.
	intel_text_1 = 7200054,
	intel_text_3 = 7200055,

	mission_ui_type = "assassinate",
	planet_blip_id = 2,

	rewards = {
		experience = 600,
		armybuilder_wargear = "wargear\\wargear\\ash_charm",
	},
}
