bindings = { retreat = "Ctrl+", halt = "Shift+Shift", grid_keys = { AB_key_1 = "Q", odd = 3 }, 7, [8] = "F1" }
