-- The Ashen Prologue: the first night of the Slate March, one battle on the ridge of Orveth.
-- A new campaign of the save selection starts here; the march itself is chosen after it.

campaign_description = {
	id = "xp2_prologue",
	campaign_title = 7200301,
	campaign_long_description = 7200302,
	campaign_race_icon = "campaign/races/ordovar_icon",
	campaign_race_hero_icon = "campaign/races/ordovar_hero_icon",
	campaign_choice_button = "campaign/choice/slate_march",
	intro_video_path = "",
	save_game_postfix = "prologue",

	-- Features of this campaign
	corruption_enabled = false,
	expendables_enabled = true,
	multiple_deployments_enabled = true,
	can_be_saved = true,
	army_builder = false,
	army_hq = "ebps\\ordovar\\stonehall",

	first_mission = "ash_fields_vigil",
	last_mission = "ash_fields_vigil",
	bonus_missions = {},

	-- Abilities a co-operative pair gains when both squads of a combo are deployed.
	squad_combo_coop_bonus_abilities = {
		{
			squads = { "sbps\\ordovar\\deepcut_captain", "sbps\\ordovar\\slate_breakers" },
			abilities = { "ability\\ordovar\\stone_skin" },
		},
	},

	-- Savior points: for holding the worlds.
	savior_bonus = {
		secured_stratagem = 5,
		wargear_items_acquired = 1,
		defense_mission_expiry = -10,
		resilience_stars = 3,
		secured_territory = 0.5,
		vyrmid_rating = 0.25,
		mission_expiry = -5,
	},
	-- Warrior points: for the enemy put down.
	warrior_bonus = {
		enemies_killed = 1,
		assassinate_mission_expiry = -10,
		speed_stars = 3,
		zeal_stars = 3,
	},

	-- The chapters of the host and the guest (config/defaultChapterColours.lua).
	player_chapter_names = { "ordovar_iron_guard", "ordovar_iron_guard" },
	leader_squad_sbp = "sbps\\ordovar\\deepcut_captain",
	hero_description_text_list = { 7200006, 7200007, 7200008 },

	inventory_trash_text = 7200003,
	inventory_commander_item_category_text = 7200004,
	alternate_squad_deployment_screen_title = 7200005,

	-- What a co-operative guest takes home after that many missions won together.
	coop_guest_rewards = {
		{ threshold = 1, pbg_dir = "wargear\\wargear\\slate_pauldron" },
		{ threshold = 3, pbg_dir = "wargear\\wargear\\ash_charm" },
	},
}
