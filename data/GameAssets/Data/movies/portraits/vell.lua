-- Sergeant Vell's talking head: two seconds of the test pattern at 8 frames a second, 96 x 96
-- (tools/moviemake: moviemake vell.avi 96 96 8 2), looped in the intel-events panel while a
-- scripted line of hers plays ("movies:portraits/vell.lua"). Format:
-- docs/formats/moviedescription.md, with the talking head's two keys: the text id of the
-- speaker's name and whether the line is an intercepted transmission.
movie = "Data:movies/portraits/vell.avi"
actor_name_loc_id = 7410010
intercepted_vox = false
