movie = "Data:movies/../movies/testpattern.avi"
