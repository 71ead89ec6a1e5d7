-- Quartermaster Hallen's talking head in the War Room: the test pattern, 96 x 96 at 10 frames a second for 2
-- seconds (tools/moviemake: moviemake quartermaster_hallen.avi 96 96 10 2), looped by the War Room's talking
-- head while a line of his plays ("movies:portraits/quartermaster_hallen.lua"). Format:
-- docs/formats/moviedescription.md, with the talking head's keys "actor_name_loc_id" and
-- "intercepted_vox".
movie = "Data:movies/portraits/quartermaster_hallen.avi"
actor_name_loc_id = 7200323
intercepted_vox = false
