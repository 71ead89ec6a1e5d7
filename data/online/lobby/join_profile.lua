-- The profile (Settings/playercfg.lua) the joiner of the lobby leg starts with: custom badges
-- allowed, and for each sample race a chapter of its own, the last used one, whose badge is the
-- custom badge "badges:eagle.png" (eagle.png beside this file, put into the joiner's badge
-- folder before it starts). The match's other machines ask for it and keep a copy.
live = {
	AllowCustomBadges = true,
}
teamColours = {
	userDefinedColours = {
		ordovar = {
			{ chapterKeyName = "b_eagle", primaryColourName = "ember_red",
			  secondaryColourName = "deep_blue", tintColourName = "brass",
			  extraColourName = "soot", teamTex = "0", badge1Tex = "badges:eagle.png" },
		},
		vendrake = {
			{ chapterKeyName = "b_eagle_v", primaryColourName = "ember_red",
			  secondaryColourName = "deep_blue", tintColourName = "brass",
			  extraColourName = "soot", teamTex = "0", badge1Tex = "badges:eagle.png" },
		},
	},
	lastUsedChapters = {
		ordovar = { chapterIndex = 0 },
		vendrake = { chapterIndex = 0 },
	},
}
