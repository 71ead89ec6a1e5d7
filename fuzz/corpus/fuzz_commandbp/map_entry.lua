CommandBPDatabase = { { name = "triggerevent", parameters = { { name = "Event" } } }, odd = { name = "x" }, 7 }
