-- Captain Orrin's talking head in the War Room: the test pattern, 96 x 96 at 8 frames a second for 3
-- seconds (tools/moviemake: moviemake captain_orrin.avi 96 96 8 3), looped by the War Room's talking
-- head while a line of his plays ("movies:portraits/captain_orrin.lua"). Format:
-- docs/formats/moviedescription.md, with the talking head's keys "actor_name_loc_id" and
-- "intercepted_vox".
movie = "Data:movies/portraits/captain_orrin.avi"
actor_name_loc_id = 7200321
intercepted_vox = false
