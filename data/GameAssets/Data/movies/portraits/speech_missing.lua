-- The talking head of a line without a speaker: one second of the test pattern at 8 frames a
-- second, 96 x 96 (tools/moviemake: moviemake speech_missing.avi 96 96 8 1). The name is the
-- intercepted transmission's, and its overlay shows. Format: docs/formats/moviedescription.md,
-- with the talking head's keys "actor_name_loc_id" and "intercepted_vox".
movie = "Data:movies/portraits/speech_missing.avi"
actor_name_loc_id = 7410011
intercepted_vox = true
