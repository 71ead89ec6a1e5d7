-- The start-up movie: two seconds of the test pattern at 8 frames a second, 128 x 72
-- (tools/moviemake: moviemake startup_clip.avi 128 72 8 2). The front end plays it first as
-- "movies:startup.lua" in the full-screen display; Escape skips it unless movies must be
-- watched. Format: docs/formats/moviedescription.md.
movie = "Data:movies/startup_clip.avi"
maintainAspect = true
subtitle = {
    { start = 0.0, duration = 1.0, locId = 7300001 },
    { start = 1.0, duration = 1.0, locId = 7300002 },
}
