-- After a ranked quick match of the sample's three-player type ("Free for all teams"), its player
-- opens the game history (afl2 -dev -uiscript, logged in to the online service as that player):
-- the statistics tab's mode "Free for all teams" shows the one game played with its result, the
-- leaderboard tab lists the first two players with their ranks (the picture
-- "quick_leaderboard"). Then the history's back button returns to the main menu, whose quit
-- question answered yes ends the program. The caller puts in front of the steps what this
-- player must see: `wins` and `losses` of that mode, the name shown for the second place as
-- `second` (a player who is no friend of the local user is shown by his account number) and the
-- first place's relation to the local user (0 the user, 1 a friend, 2 another player) as
-- `relation`.
wins = wins or "0"
losses = losses or "0"
second = second or "Bob"
relation = relation or "2"
step { frame = 1, wait = "ui/movies/fullscreen_display", frames = 30000 }
step { after = 1, key = "Escape" }
step { after = 0, wait = "ui/movies/front_end/front_end_fullscreen_display", frames = 30000 }
step { after = 0, wait = "ui/movies/front_end/main_menu", frames = 300 }
step { after = 0, wait = "ui/movies/front_end/eula_box", frames = 60 }
step { after = 1, click = "eula_box:/box/button_accept" }
-- The game history opens on its statistics tab.
step { after = 2, click = "main_menu:/button_gamehistory" }
step { after = 0, expect = "_root.transition.OnTransitionComplete",
       movie = "front_end_fullscreen_display", count = 1, frames = 1800 }
step { after = 0, wait = "ui/movies/front_end/gamehistory_tabs", frames = 600 }
step { after = 0, wait = "ui/movies/front_end/gamehistory_stats", frames = 600 }
-- The mode of the match played: one game, won or lost (served from the statistics that came as
-- the tab opened, or shown when they come).
step { after = 30, click = "gamehistory_stats:/modes_mc/mode_5" }
-- (its last update's date, ratings and rest points before the games, wins and losses).
step { after = 0, expect = "Receive_PopulateStats", movie = "gamehistory_stats",
       args = { "1", false, false, false, false, "1", wins, losses }, frames = 600 }
-- The leaderboard (it opens on the friends' places): the global ranking's first two places.
step { after = 2, click = "gamehistory_tabs:/tab_leaderboard" }
step { after = 0, wait = "ui/movies/front_end/gamehistory_leaderboard", frames = 600 }
step { after = 30, click = "gamehistory_leaderboard:/filters_mc/filter_0" }
step { after = 0, expect = "Receive_UpdateLeaderboards", movie = "gamehistory_leaderboard",
       args = { "1", "Places 1 to 2", "1", "2", "Alice", "1650", "7", "3", "", relation,
                "2", "0", second, "1540", "4", "5" }, frames = 600 }
step { after = 10, shot = "quick_leaderboard" }
-- Back to the main menu through its transition; the quit question's yes ends the program.
step { after = 1, click = "gamehistory_tabs:/button_back" }
step { after = 0, wait = "ui/movies/front_end/main_menu", frames = 600 }
step { after = 0, expect = "_root.transition.OnTransitionComplete",
       movie = "front_end_fullscreen_display", count = 1, frames = 600 }
step { after = 1, click = "main_menu:/button_quit" }
step { after = 0, wait = "ui/movies/front_end/message_box", frames = 30 }
step { after = 0, expect = "Receive_CreateMessageBox", movie = "message_box", count = 1,
       frames = 30 }
step { after = 1, click = "message_box:/box/button1" }
