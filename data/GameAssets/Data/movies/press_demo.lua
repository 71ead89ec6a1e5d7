-- The demonstration build's closing movie: two seconds of the test pattern at 8 frames a
-- second, 160 x 88 (tools/moviemake: moviemake press_demo.avi 160 88 8 2). The press-demo
-- splash screen plays it as "movies:press_demo.lua" before its continue button shows. Format:
-- docs/formats/moviedescription.md.
movie = "Data:movies/press_demo.avi"
maintainAspect = true
