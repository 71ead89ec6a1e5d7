step { frame = 1, open = "ui/movies/test_card", layer = 2 }
step { simframe = 3, press = { 0.25, 0.75 }, button = "right" }
step { simframe = 3, release = { 0.25, 0.75 }, button = "right" }
step { frame = 4, key = "Enter" }
step { frame = 5, text = "a\195\169" }
step { frame = 6, settext = "test_card:/title", value = "" }
step { frame = 7, expect = "OnPress", movie = "test_card", args = { "/button_ok" }, count = 0 }
step { frame = 8, shot = "every_step" }
step { frame = 9, wait = "ui/movies/front_end/popup_menu", frames = 30 }
step { after = 1, popup = "Menu", items = { "One", "Two" } }
step { after = 0, expect = "OnClickItem", movie = "popup_menu", frames = 10 }
