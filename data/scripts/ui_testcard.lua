-- The test card, driven as a player would (afl2 -dev -frontendframes 40 -uiscript
-- scripts/ui_testcard.lua): open it, click its button, send one text twice (the widget sends
-- an unchanged text once), check what the movie was sent and take its picture. The card lies
-- above the front end's own movies (layer 9), whose loading screen would take the clicks.
step { frame = 2, open = "ui/movies/test_card", layer = 9 }
step { frame = 4, move = "test_card:/button_ok" }
step { frame = 6, click = "test_card:/button_ok" }
step { frame = 8, settext = "test_card:/title", value = "Ready" }
step { frame = 9, settext = "test_card:/title", value = "Ready" }
step { frame = 10, expect = "Receive_SetText", movie = "test_card", args = { "/title", "Ready" },
       count = 1 }
step { frame = 20, shot = "test_card" }
