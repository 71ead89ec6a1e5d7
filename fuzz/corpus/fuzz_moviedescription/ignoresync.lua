movie = "Data:movies/testpattern.avi"
audio = "movie_music"
ignoreAudioSync = true
