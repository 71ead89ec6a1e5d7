use = true
version = 2.5
