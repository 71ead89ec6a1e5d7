-- The War Room briefing's operator on standby: three seconds of the test pattern at 8 frames a
-- second, 96 x 96 (tools/moviemake: moviemake standby.avi 96 96 8 3), looped by the briefing's
-- idle portrait, which resumes it where the last idle portrait left it
-- ("movies:portraits/standby.lua"). Format: docs/formats/moviedescription.md, with the talking
-- head's key "intercepted_vox".
movie = "Data:movies/portraits/standby.avi"
intercepted_vox = false
