-- A long-running goal: put down Vendrake riflemen and stalkers in any battle of the march.

vendrake_hunt = {
	name = 7200130,
	days_till_expiry = 5,
	briefing_text_array = { 7200131 },
	primary_objectives = { 7200132 },
	rewards = { experience = 250 },

	-- A kill counts once when the killed unit's blueprint name holds any of these.
	ebp_filters = { "ember_rifleman", "ember_stalker" },
	progress_text = 7200133,
	reward_text = 7200134,
}
