-- The sample movie: three seconds of colour bars, each frame numbered in blocks
-- (tools/moviemake). Format: docs/formats/moviedescription.md.
movie = "Data:movies/testpattern.avi"
subtitle = {
    { start = 0.0, duration = 1.5, locId = 7300001 },
    { start = 1.5, duration = 1.5, locId = 7300002 },
}
