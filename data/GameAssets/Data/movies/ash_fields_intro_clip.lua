-- The movie of the Ash Fields intro: one second of the test pattern at 8 frames a second,
-- 160 x 88 (tools/moviemake: moviemake ash_fields_intro_clip.avi 160 88 8 1). The intro's movie
-- stream plays it as "movies:ash_fields_intro_clip.lua". Format: docs/formats/moviedescription.md.
movie = "Data:movies/ash_fields_intro_clip.avi"
maintainAspect = true
