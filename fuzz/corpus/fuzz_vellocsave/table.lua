1profile = { name = "Gödel", list = { 1, 2.5, true, { deep = "x" } }, ["with space"] = false }
count = 3
