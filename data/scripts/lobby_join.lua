-- The joiner's side of the lobby run (afl2 -dev -uiscript scripts/lobby_join.lua, logged in to
-- the online service as another user, with -exec scripts/end_match.lua -matchend menu, its
-- profile's chapter wearing the custom badge "badges:eagle.png"), started once
-- scripts/lobby_host.lua's match is up: from the main menu the multiplayer button and its
-- question open the game list, where the host's "Lobby Run" row shows (the picture
-- "lobby_game_list"); a double click on it joins and opens the set-up form. The hero selection
-- opens by itself: the joiner picks the first race's first hero, and once the host's computer
-- player sits in slot 3 it gets ready; the host's countdown starts the match on both.
-- The end script leaves the match for the menus; back in the front end the post-game form lists
-- the players, its save button keeps the replay under a name, and its back button returns to
-- the main menu, whose game history shows the leaderboard tab with both players and plays the
-- saved replay from its replay tab. The playback's end ends the program.
step { frame = 1, wait = "ui/movies/fullscreen_display", frames = 30000 }
step { after = 1, key = "Escape" }
step { after = 0, wait = "ui/movies/front_end/front_end_fullscreen_display", frames = 30000 }
step { after = 0, wait = "ui/movies/front_end/main_menu", frames = 300 }
step { after = 0, wait = "ui/movies/front_end/eula_box", frames = 60 }
step { after = 1, click = "eula_box:/box/button_accept" }
-- The game list, through the multiplayer question.
step { after = 2, click = "main_menu:/button_multiplayer" }
step { after = 0, wait = "ui/movies/front_end/message_box", frames = 60 }
step { after = 1, click = "message_box:/box/button1" }
step { after = 0, wait = "ui/movies/front_end/game_list_movie", frames = 600 }
-- The host's row (the list is filled as it opens, and again as the service's list comes), then
-- a double click on it: the set-up form once the join is through.
step { after = 0, expect = "Receive_PopulateGameList", movie = "game_list_movie",
       args = { "-1", "Online Matches", "Lobby Run" }, frames = 3000 }
step { after = 90, shot = "lobby_game_list" }
step { after = 1, click = "game_list_movie:/row_0" }
step { after = 1, click = "game_list_movie:/row_0_again" }
step { after = 0, expect = "_root.transition.OnTransitionComplete",
       movie = "front_end_fullscreen_display", count = 1, frames = 1800 }
step { after = 0, wait = "ui/movies/front_end/game_setup_movie", frames = 1800 }
-- The hero selection opens by itself: the first race's first hero.
step { after = 0, wait = "ui/movies/front_end/hero_selection_panel", frames = 600 }
step { after = 5, expect = "Receive_ShowHeroSelect", movie = "hero_selection_panel" }
step { after = 5, click = "hero_selection_panel:/heroes_mc/race_0" }
step { after = 2, click = "hero_selection_panel:/heroes_mc/hero_0" }
step { after = 2, click = "hero_selection_panel:/heroes_mc/button_accept" }
-- Ready once the host's computer player sits in slot 3 (a change of the slots makes every
-- player not ready again).
step { after = 0, wait = "ui/movies/front_end/player_list_panel", frames = 600 }
step { after = 0, expect = "Receive_ShowSlot3", movie = "player_list_panel", args = { "Hard" },
       frames = 36000 }
step { after = 30, click = "game_setup_movie:/button_ready" }
-- The host's countdown, which starts the match.
step { after = 0, expect = "Receive_SetCountdownMessage", movie = "game_setup_movie",
       frames = 36000 }
step { after = 0, wait = "ui/movies/hud/menu_btn", frames = 30000 }
-- Back from the match: the post-game form lists the players; the replay is saved.
step { after = 0, wait = "ui/movies/front_end/mp_postgame", frames = 30000 }
step { after = 0, wait = "ui/movies/front_end/front_end_fullscreen_display", frames = 600 }
-- Its rows came as it opened: the whole journal of its movie holds one row call a player
-- (the computer player too).
step { after = 30, expect = "Receive_PopulatePlayerStats", movie = "mp_postgame", count = 3 }
step { after = 2, click = "mp_postgame:/button_save_replay" }
step { after = 0, wait = "ui/movies/front_end/input_box", frames = 60 }
step { after = 1, click = "input_box:/entry/input" }
step { after = 1, text = "Lobby Run" }
step { after = 1, click = "input_box:/button_ok" }
step { after = 5, click = "mp_postgame:/button_back" }
step { after = 0, expect = "_root.transition.OnTransitionComplete",
       movie = "front_end_fullscreen_display", count = 1, frames = 1800 }
step { after = 0, wait = "ui/movies/front_end/main_menu", frames = 600 }
-- The game history: the leaderboard tab with both players, then the saved replay played.
step { after = 2, click = "main_menu:/button_gamehistory" }
step { after = 0, expect = "_root.transition.OnTransitionComplete",
       movie = "front_end_fullscreen_display", count = 1, frames = 1800 }
step { after = 0, wait = "ui/movies/front_end/gamehistory_tabs", frames = 600 }
step { after = 2, click = "gamehistory_tabs:/tab_leaderboard" }
step { after = 0, wait = "ui/movies/front_end/gamehistory_leaderboard", frames = 600 }
step { after = 0, expect = "Receive_UpdateLeaderboards", movie = "gamehistory_leaderboard",
       args = { "1", "Places 1 to 2", "1", "2", "Alice", "1650", "7", "3", "", "1",
                "2", "0", "Bob", "1540", "4", "5" }, frames = 600 }
step { after = 2, click = "gamehistory_tabs:/tab_replays" }
step { after = 0, wait = "ui/movies/front_end/gamehistory_replays", frames = 600 }
step { after = 2, click = "gamehistory_replays:/list_mc/entry_0" }
step { after = 2, click = "gamehistory_replays:/button_play" }
