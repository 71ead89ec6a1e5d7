movie = "Data:movies/testpattern.avi"
audio = "movie_music"
speech = "movie_speech"
subtitle = {
    { start = 2.5, duration = 0.5, locId = 7300002 },
    { start = 0.5, locId = 7300001 },
    { duration = 1 },
    { start = 1, duration = -2 },
    { start = 0 / 0, duration = 1 },
    "not an entry",
}
maintainAspect = true
movieOffsetX = 0.25
movieOffsetY = -0.125
