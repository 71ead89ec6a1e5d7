-- The movies the front end plays when the program starts, in order: each name is a video
-- description "movies:<name>.lua" (letters, digits, '_' and '-' only). The switches
-- "nomovies" and "+connect_lobby" skip them; Escape skips one unless the local setting
-- "force_watch_movies" is 1.
startup_movies = {
    "startup",
}
