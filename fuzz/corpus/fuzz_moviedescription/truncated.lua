movie = "Data:movies/testpattern.avi"
subtitle = { { start = 1, dur