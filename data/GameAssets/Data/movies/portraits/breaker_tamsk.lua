-- Breaker Tamsk's talking head in the War Room: the test pattern, 96 x 96 at 6 frames a second for 2
-- seconds (tools/moviemake: moviemake breaker_tamsk.avi 96 96 6 2), looped by the War Room's talking
-- head while a line of hers plays ("movies:portraits/breaker_tamsk.lua"). Format:
-- docs/formats/moviedescription.md, with the talking head's keys "actor_name_loc_id" and
-- "intercepted_vox".
movie = "Data:movies/portraits/breaker_tamsk.avi"
actor_name_loc_id = 7200322
intercepted_vox = false
