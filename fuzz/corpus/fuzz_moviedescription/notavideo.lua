movie = "Data:Shaders/shaders.lua"
