-- The credits' intro clip: one second of the test pattern at 8 frames a second, 128 x 72
-- (tools/moviemake: moviemake credits_intro_clip.avi 128 72 8 1). The credits screen plays it
-- as "movies:credits_intro.lua" in the full-screen display before the list rolls.
-- Format: docs/formats/moviedescription.md.
movie = "Data:movies/credits_intro_clip.avi"
maintainAspect = true
