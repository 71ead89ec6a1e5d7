-- The animatic of the scripted HUD sample (Maps/FreeForAll/ash_fields_ui.vesk): two seconds of
-- the test pattern at 8 frames a second, 160 x 88 (tools/moviemake: moviemake
-- ash_fields_animatic.avi 160 88 8 2), played full screen by "UI_PlayAnimatic" while the
-- match's steps wait ("movies:ash_fields_animatic.lua"). Format:
-- docs/formats/moviedescription.md.
movie = "Data:movies/ash_fields_animatic.avi"
maintainAspect = true
subtitle = {
	{ start = 0.25, duration = 1.5, locId = 7410020 },
}
