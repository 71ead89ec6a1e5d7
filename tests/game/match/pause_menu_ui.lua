-- The pause menu of the pause menu test (pause_menu.sh): once the match runs, Escape with
-- nothing selected opens the menu; its options button opens the options dialog, a click in the
-- middle of the master volume slider sets the volume to half, the dialog's cancel puts it back
-- and the menu's resume button lets the match go on.
step { after = 0, wait = "ui/movies/hud/selection_panel", frames = 600 }
step { simframe = 60, key = "Escape" }
step { after = 0, wait = "ui/movies/hud/menu_panel", frames = 60 }
step { after = 2, click = "menu_panel:/btn_game_options" }
step { after = 0, wait = "UI/movies/hud/ingame_game_options", frames = 60 }
step { after = 2, click = "ingame_game_options:/sliderMasterVolume_mc" }
step { after = 2, click = "ingame_game_options:/btn_cancel" }
step { after = 2, click = "menu_panel:/btn_resume" }
