-- The first mission of the Slate March: hold the beacon on Ashen Ridge until the ash clears.

ash_fields_vigil = {
	quest_type = "scripted",
	name = 7200030,
	days_till_expiry = 0,
	briefing_text_array = { 7200031, 7200032 },
	quest_images = { "campaign/missions/ash_fields_vigil_01", "campaign/missions/ash_fields_vigil_02" },
	primary_objectives = { 7200033, 7200034 },
	secondary_objectives = { 7200035 },
	secondary_objectives_custom_icon = "campaign/icons/secondary_beacon",
	mission_details_text = 7200036,
	mission_briefing = {
		{
			video_file_path = "movies/campaign/xp2/vigil_briefing",
			audio_file_paths = { "speech/campaign/xp2/vigil_briefing_01", "speech/campaign/xp2/vigil_briefing_02" },
		},
	},
	target_completion_seconds = 900,

	-- What the mission's scripts read back: wave timings, markers and spawns.
	vesk_data = {
		wave_count = 3,
		wave_delay_seconds = 45.5,
		beacon_marker = "mkr_slate_beacon",
		hard_mode_only = false,
		waves = {
			{ squad = "sbps\\vendrake\\ember_line", count = 2 },
			{ squad = "sbps\\vendrake\\ember_pickets", count = 1 },
			{ squad = "sbps\\vendrake\\cinder_assault", count = 2, flank = { marker = "mkr_flank_west", delay = 12 } },
		},
	},

	non_human_teams = {
		{
			allied = false,
			players = {
				{ name = 7200060, race = "vendrake", chapter_key_name = "vendrake_tide" },
			},
		},
	},

	animatic_file_path = "movies/campaign/xp2/vigil_intro",
	outro_animatic_file_path = {
		{ threshold = 0, movie = "movies/campaign/xp2/vigil_outro_grim" },
		{ threshold = 50, movie = "movies/campaign/xp2/vigil_outro_held" },
		{ threshold = 100, movie = "movies/campaign/xp2/vigil_outro_glory" },
	},
	loading_screen_file_path = "campaign/loading/ashen_ridge",
	unloading_screen_file_path = "campaign/loading/ashen_ridge_after",
	roll_over_thumbnail_file_path = "campaign/thumbnails/ash_fields_vigil",
	atmosphere_override = "atmosphere/ash_dusk",
	tooltip_banner_image_file_path = "campaign/banners/ash_fields_vigil_tooltip",
	briefing_banner_image_file_path = "campaign/banners/ash_fields_vigil_briefing",

	intel_text_1 = 7200037,
	intel_text_2 = 7200038,
	intel_text_3 = 7200039,
	mission_intel_title_text_0 = 7200040,
	mission_intel_text_0 = 7200041,
	mission_intel_title_text_1 = 7200042,
	mission_intel_text_1 = 7200043,
	goal_advancement_text = 7200044,

	ignore_in_star_score_calc = false,
	mission_ui_type = "scripted",
	planet_blip_id = 1,

	comments_array = {
		{
			speaker_sbp = "sbps\\ordovar\\deepcut_captain",
			tooltip = 7200045,
			speech_data = {
				{ "Captain Orrin", 7200046 },
				{ "Breaker Tamsk", 7200047 },
			},
		},
	},

	rewards = {
		experience = 400,
		guaranteed_mission_reward = {
			wargear = "wargear\\wargear\\slate_pauldron",
		},
		armybuilder_wargear = "wargear\\wargear\\slate_pauldron",
	},
}

-- After the post-mission speech of the War Room's star map: the debrief remembers it was heard.
function ash_fields_vigil.OnPostMissionSpeech()
	ash_fields_vigil.post_mission_speech_heard = true
end
