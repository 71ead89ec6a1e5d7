step { frame = 1, shot = "../x" }
step { frame = 1, click = { 0.5, 2 } }
