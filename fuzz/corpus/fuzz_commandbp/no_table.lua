Commands = { { name = "setstate" } }
