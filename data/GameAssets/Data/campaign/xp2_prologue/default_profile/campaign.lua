-- The state a new Ashen Prologue starts in (day 1, before its one deployment). Read once, as
-- data, when the campaign begins; a campaign in play lives in its saved game.

campaign = {
	version = 24,
	id = "xp2_prologue",
	name = "The Ashen Prologue",
	commander_level = 1,
	race_blueprint = "racebps\\ordovar",
	difficulty = 1,
	complete = false,

	-- Goals the march counts as done before it starts (any order: the reader sorts them).
	completed_goals = { "slate_tithe", "ash_oath", "cinder_count" },
	completed_missions = {},
	current_goals = {
		{ id = "vendrake_hunt", current_day_count = 0, day_assigned = 1, matched_kill_count = 0 },
	},
	current_planet = "orveth",

	day = 1,
	day_state = "day_state_begin",
	deploy_count_remaining = 1,
	deploy_count_today = 0,
	deploy_count = {
		{ mission_type = "mission_scripted", deploy_count_total = 0 },
		{ mission_type = "mission_assassinate", deploy_count_total = 0 },
		{ mission_type = "mission_defend", deploy_count_total = 0 },
		{ mission_type = "mission_bonus", deploy_count_total = 0 },
	},
	ebp_kill_count = {},
	race_kill_count = {
		{ race = "racebps\\vendrake", count = 0 },
	},
	events = {},
	expired_goals = {},
	expired_missions = {},

	-- The first day's state of the star map: Orveth is open with its one mission.
	planets = {
		{
			id = "orveth",
			visible = true,
			star_visible = true,
			vyrmid_rating = 12,
			visit_count = 0,
			locations = {
				{
					id = "ashen_ridge",
					locked = false,
					is_discovered = true,
					deploy_count = 0,
					stratagems = {
						{ ebp = "ebps\\neutral\\strategic_point", owner = "neutral", threatened = false, last_owner_change_date = 0, defend_count = 0 },
						{ ebp = "ebps\\neutral\\mending_post", owner = "self", threatened = false, last_owner_change_date = 0, defend_count = 0 },
					},
					mission = "ash_fields_vigil",
				},
			},
		},
	},

	recorded_time = 0,
	score = {
		savior_points = 0,
		warrior_points = 0,
		-- The day each accolade level was first reached, by level ("1" the first).
		day_attained_savior_level = { ["1"] = 1 },
		day_attained_warrior_level = { ["1"] = 1 },
		day_attained_xp1_total_level = { ["1"] = 1 },
	},
	total_zeal_stars_earned = 0,
	total_resilience_stars_earned = 0,
	total_speed_stars_earned = 0,
	total_wargear_pickups_count = 0,
	total_xp_earned = 0,
	total_gameplay_time_in_seconds = 0,
	-- The War Room's elements; bit 0x4000000: the briefing's deploy button opens the squad
	-- deployment first, whose own deploy button launches.
	ui_visibility = 0x401DC07,

	max_owned_stratagems = {
		{ ebp = "ebps\\neutral\\mending_post", count = 1 },
	},
	strings = {
		intro_movie = "unseen",
		quartermaster_mood = "wary",
	},
	unconscious_squads_last_deployment = {},
	squad_comments = {},
	npc_comments = {
		{
			tooltip = 7200170,
			speech_data = {
				{ "Quartermaster Hallen", 7200171 },
				{ "Quartermaster Hallen", 7200172 },
			},
		},
	},
	player_upgrades = { "upgrade\\ordovar\\layered_shields" },
	offline = false,
}
