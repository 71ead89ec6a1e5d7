-- The speech tuning of multiplayer and skirmish matches (our own sample content): who speaks
-- about what and how often. Read by the battle speech at the start of a match; see
-- docs/formats/speechcache.md for the speech files it chooses from.

speech_path = "STREAMED_SPEECH\\mp"
vesk_speech_volume_ducking_percentage = 0.5
overlap_speech_volume_ducking_percentage = 0.3
overlap_speech_volume_ducking_time = 0.5
speech_in_combat_time = 1
speech_intense_health_percentage = 0.35
speech_intense_fallback_percentage = 0.2
speech_artillery_warning_dist = 10
speech_target_distance_close = 10
speech_target_distance_far = 20
speech_max_battle_chatter_speakers = 5
speech_queue_entry_lifetime = 2
speech_select_annoyed_count = 5
speech_select_annoyed_time = 2
speech_target_race_code_both = 50
speech_combatzone_min_radius = 10
speech_combatzone_max_radius = 60
speech_combatzone_inc_per_attack = 1
speech_combatzone_lifetime_secs = 2
speech_combatzone_new_zone_threshold = 0.5
speech_IE_default_priority = 1
speech_EV_default_priority = 100
speech_OC_default_priority = 1000
speech_ticker_status_timer = 60

-- Every event's default record; a code shared by several events of a category sets the first.
event_tuning_default = {
	{ category = "OC",
		{ evt = "abt", min_freq = 2, priority = 1000 },
		{ evt = "gak", min_freq = 2, priority = 1000 },
		{ evt = "att", min_freq = 2, priority = 1000 },
		{ evt = "atm", min_freq = 2, priority = 1000 },
		{ evt = "bdo", min_freq = 2, priority = 1000 },
		{ evt = "cap", min_freq = 2, priority = 1000 },
		{ evt = "pik", min_freq = 2, priority = 1000 },
		{ evt = "stp", min_freq = 2, priority = 1000 },
		{ evt = "tra", min_freq = 2, priority = 1000 },
		{ evt = "mov", min_freq = 2, priority = 1000 },
		{ evt = "ret", min_freq = 2, priority = 1000 },
		{ evt = "sel", min_freq = 2, priority = 1000 },
		{ evt = "sla", min_freq = 2, priority = 1000 },
		{ evt = "upg", min_freq = 2, priority = 1000 },
	},
	{ category = "EV",
		{ evt = "abt", min_freq = 10, priority = 100 },
		{ evt = "bdo", min_freq = 10, priority = 100 },
		{ evt = "cap", min_freq = 10, priority = 100 },
		{ evt = "obc", min_freq = 10, priority = 100 },
		{ evt = "dea", min_freq = 10, priority = 100 },
		{ evt = "vhd", min_freq = 10, priority = 100 },
		{ evt = "tgd", min_freq = 10, priority = 100 },
		{ evt = "unf", min_freq = 10, priority = 100 },
		{ evt = "pin", min_freq = 10, priority = 100 },
		{ evt = "uar", min_freq = 10, priority = 100 },
		{ evt = "lof", min_freq = 10, priority = 100 },
		{ evt = "upg", min_freq = 10, priority = 100 },
		{ evt = "wad", min_freq = 10, priority = 100 },
		{ evt = "wrn", min_freq = 10, priority = 100 },
		{ evt = "spo", min_freq = 10, priority = 100 },
		{ evt = "spu", min_freq = 10, priority = 100 },
		{ evt = "lev", min_freq = 10, priority = 100 },
		{ evt = "aba", min_freq = 10, priority = 100 },
	},
	{ category = "BC",
		{ evt = "cat", min_freq = 4, priority = 1 },
		{ evt = "cid", min_freq = 4, priority = 1 },
		{ evt = "cca", min_freq = 4, priority = 1 },
		{ evt = "cfk", min_freq = 4, priority = 1 },
		{ evt = "cuf", min_freq = 4, priority = 1 },
		{ evt = "cex", min_freq = 4, priority = 1 },
		{ evt = "cre", min_freq = 4, priority = 1 },
		{ evt = "cab", min_freq = 4, priority = 1 },
		{ evt = "clf", min_freq = 4, priority = 1 },
		{ evt = "crw", min_freq = 4, priority = 1 },
		{ evt = "cls", min_freq = 4, priority = 1 },
	},
	{ category = "IE",
		{ evt = "cap", min_freq = 15, priority = 1 },
		{ evt = "clr", min_freq = 15, priority = 1 },
		{ evt = "gmo", min_freq = 15, priority = 1 },
		{ evt = "pab", min_freq = 15, priority = 1 },
		{ evt = "pop", min_freq = 15, priority = 1 },
		{ evt = "uar", min_freq = 15, priority = 1 },
		{ evt = "spo", min_freq = 15, priority = 1 },
		{ evt = "spu", min_freq = 15, priority = 1 },
		{ evt = "tgd", min_freq = 15, priority = 1 },
		{ evt = "tic", min_freq = 15, priority = 1 },
		{ evt = "tup", min_freq = 15, priority = 1 },
		{ evt = "int", min_freq = 15, priority = 1 },
		{ evt = "suf", min_freq = 15, priority = 1 },
		{ evt = "pik", min_freq = 15, priority = 1 },
		{ evt = "upg", min_freq = 15, priority = 1 },
		{ evt = "bdo", min_freq = 15, priority = 1 },
		{ evt = "lev", min_freq = 15, priority = 1 },
		{ evt = "kst", min_freq = 15, priority = 1 },
		{ evt = "cnc", min_freq = 15, priority = 1 },
	},
}

event_tuning = {
	characters = {
		{ character = "sgt", { evt = "sel", min_freq = 1, low_verb = 2, med_verb = 8 },
		  { evt = "mov", min_freq = 2 } },
		{ character = "ann", { evt = "tic", min_freq = 20 }, { evt = "uar", min_freq = 5 } },
		{ character = "bld", { evt = "sel", min_freq = 3 } },
	},
}

battle_chatter_tuning = {
	{ evt = BCT_Attacking, min_freq = { low = 4, high = 8 }, chance = 0.5 },
	{ evt = BCT_UnderFire, min_freq = { low = 3, high = 6 }, chance = 0.45 },
}

-- The voices of each race's unit codes.
characters = {
	vendrake = {
		{ "sgt", { CAT_OC, CAT_EV, CAT_IE } },
		{ "rif", { CAT_BC } },
		{ "wrd", { CAT_OC, CAT_EV } },
	},
	ordovar = {
		{ "brt", { CAT_OC, CAT_EV } },
		{ "skr", { CAT_BC } },
	},
}

VP_Ticker_Status = {
	{ value = 250, code = "t25" },
	{ value = 100, code = "t10" },
	{ value = 50, code = "t05" },
}

Killing_Streak = {
	{ value = 3, code = "ks3" },
	{ value = 5, code = "ks5" },
}
