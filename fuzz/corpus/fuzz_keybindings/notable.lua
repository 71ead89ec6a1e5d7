bindings = "F1"
grid_keys = { a = "B" }
