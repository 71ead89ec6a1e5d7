-- Campaign-wide tuning of every campaign: read once, as data, when the campaign manager starts.
-- Integers are whole numbers; colours are 0xRRGGBB (the reader makes them opaque); texts are
-- string ids of the game's string table.

tuning = {
	-- The vyrmid rating a planet must pass for each of its three weather bands.
	vyrmid_rating_bounds = {
		lvl_01_bound = 10,
		lvl_02_bound = 25,
		lvl_03_bound = 45,
	},

	-- Star-score bounds for the deployment awards, lowest first.
	deployment_award_bounds = { 4, 8, 12 },

	-- Who leads each hero squad in a co-operative campaign: 0 nobody, 1 the host, 2 the guest.
	default_squad_ownership = {
		{ blueprint = "sbps\\ordovar\\deepcut_captain", default_owner = 1 },
		{ blueprint = "sbps\\ordovar\\quarry_line", default_owner = 2 },
		{ blueprint = "sbps\\ordovar\\slate_breakers", default_owner = 1 },
	},

	mission_loss_level_multiplier = 2,
	mission_urgency_threshold = 2,

	-- The colours of a stratagem's control state on the planet view.
	control_state_colours = {
		secure = 0x4F9D5A,
		contested = 0xD9A441,
		hostile = 0xB8432F,
	},

	-- The colours of the mission markers by mission type.
	mission_type_colours = {
		scripted = 0xE0C080,
		assassinate = 0xC04040,
		optional_assassinate = 0x904848,
		defend = 0x4070C0,
		optional_defend = 0x486890,
	},

	-- What the campaign's end screen says, by the completion percentage reached (rising).
	completion_messages = {
		{ threshold = 0, title = 7200100, description_short = 7200101, description_long = 7200102 },
		{ threshold = 50, title = 7200103, description_short = 7200104, description_long = 7200105 },
		{ threshold = 90, title = 7200106, description_short = 7200107, description_long = 7200108 },
	},

	-- How the strategic sites of the planet view look and what they tell the player.
	stratagems = {
		{
			ebp = "ebps\\neutral\\strategic_point",
			name = "Slate Beacon",
			icon_secure = "campaign/stratagems/beacon_secure",
			icon_neutral = "campaign/stratagems/beacon_neutral",
			icon_enemy = "campaign/stratagems/beacon_enemy",
			notification_secured = "campaign/notifications/beacon_secured",
			notification_under_attack = "campaign/notifications/beacon_under_attack",
			notification_lost = "campaign/notifications/beacon_lost",
			minimap_blip_type = 3,
		},
		{
			ebp = "ebps\\neutral\\mending_post",
			name = "Field Forge",
			icon_secure = "campaign/stratagems/forge_secure",
			icon_neutral = "campaign/stratagems/forge_neutral",
			icon_enemy = "campaign/stratagems/forge_enemy",
			notification_secured = "campaign/notifications/forge_secured",
			notification_under_attack = "campaign/notifications/forge_under_attack",
			notification_lost = "campaign/notifications/forge_lost",
			minimap_blip_type = 4,
		},
	},

	-- Titles of a hero by corruption level, least first.
	corruption_titles = { 7200110, 7200111, 7200112 },
}

-- The campaign's script hooks. They run in the campaign's own script state (not when the
-- tuning above is read), which keeps what they record for as long as the campaign is open.

-- Where each mission of the Slate March takes place: the location id on its planet.
local mission_locations = {
	ash_fields_vigil = "ashen_ridge",
	cinder_hollow_raid = "cinder_hollow",
	ember_ford_hold = "ember_ford",
}

-- A campaign became current (a save was opened or a co-operative partner's state adopted).
function tuning.OnCampaignInitialize()
	tuning.initialize_count = (tuning.initialize_count or 0) + 1
end

-- A deployment ended or the inventory changed: traits may unlock now.
function tuning.OnTraitUnlock()
	tuning.trait_check_count = (tuning.trait_check_count or 0) + 1
end

-- The location id of a mission; nothing for a mission this campaign does not place.
function tuning.GetMissionLocation(mission)
	return mission_locations[mission]
end
