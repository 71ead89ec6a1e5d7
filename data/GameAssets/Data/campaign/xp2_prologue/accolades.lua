-- The accolades of the Slate March: points needed for each level (the first needs 0), the
-- level texts, the rank names and the enemy races whose defeat counts for them.

accolades = {
	savior_levels = {
		{ points = 0, text = 7200140 },
		{ points = 100, text = 7200141 },
		{ points = 300, text = 7200142 },
	},
	warrior_levels = {
		{ points = 0, text = 7200143 },
		{ points = 150, text = 7200144 },
		{ points = 400, text = 7200145 },
	},
	xp1_levels = {
		{ points = 0, text = 7200146 },
		{ points = 2000, text = 7200147 },
		{ points = 6000, text = 7200148 },
	},
	level_names = { 7200150, 7200151, 7200152 },
	enemy_race_bags = { "racebps\\vendrake" },
}
