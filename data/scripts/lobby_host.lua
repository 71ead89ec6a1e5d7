-- The host's side of the lobby run (afl2 -dev -uiscript scripts/lobby_host.lua, logged in to the
-- online service, with -exec scripts/end_match.lua -matchend menu, its profile's last map the
-- four-player map "Quad"): from the main menu the multiplayer button and its question open the
-- game list; the host button asks for the match's name ("Lobby Run", typed into the input box),
-- and hosting it opens the set-up form on that map with four slots, two a team. The hero
-- selection opens by itself: the host picks the first race's first hero. Once the other player
-- (scripts/lobby_join.lua) sits in the other team with his hero, a click on the row of slot 3
-- opens its menu, whose "Computer: Hard" entry seats a computer player of difficulty 2 there.
-- When the other player is ready the picture "lobby_setup" shows the three filled slots; the
-- start button then begins the countdown, and the host's own ready mark, the last one missing,
-- starts the match on both. The end script leaves the match for the menus; back in the front end
-- the post-game form lists the players, its save button keeps the replay under a name, and its
-- back button returns to the main menu, whose game history shows the leaderboard tab with both
-- players (the picture "lobby_leaderboard") and plays the saved replay from its replay tab. The playback's end ends the program.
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
step { after = 0, expect = "_root.transition.OnTransitionComplete",
       movie = "front_end_fullscreen_display", count = 1, frames = 1800 }
step { after = 0, wait = "ui/movies/front_end/game_list_movie", frames = 600 }
-- Hosting under a typed name: the set-up form once the service hosts it.
step { after = 1, click = "game_list_movie:/button_host" }
step { after = 0, wait = "ui/movies/front_end/input_box", frames = 60 }
step { after = 1, click = "input_box:/entry/input" }
step { after = 1, text = "Lobby Run" }
step { after = 1, click = "input_box:/button_ok" }
step { after = 0, expect = "_root.transition.OnTransitionComplete",
       movie = "front_end_fullscreen_display", count = 1, frames = 1800 }
step { after = 0, wait = "ui/movies/front_end/game_setup_movie", frames = 1800 }
-- The hero selection opens by itself: the first race's first hero.
step { after = 0, wait = "ui/movies/front_end/hero_selection_panel", frames = 600 }
step { after = 5, expect = "Receive_ShowHeroSelect", movie = "hero_selection_panel" }
step { after = 5, click = "hero_selection_panel:/heroes_mc/race_0" }
step { after = 2, click = "hero_selection_panel:/heroes_mc/hero_0" }
step { after = 2, click = "hero_selection_panel:/heroes_mc/button_accept" }
-- The other player, seated in the other team (the third slot), with his hero; then a computer
-- player of difficulty 2 in the slot numbered 3 (the fourth row), through its row's menu
-- (online: invite, the four difficulties, take this slot, close).
step { after = 0, wait = "ui/movies/front_end/player_list_panel", frames = 600 }
step { after = 0, expect = "Receive_ShowSlot2", movie = "player_list_panel",
       args = { "Bob", "ordovar - Iron Deacon" }, frames = 36000 }
step { after = 60, click = "player_list_panel:/slot_3" }
step { after = 0, wait = "ui/movies/front_end/popup_menu", frames = 60 }
step { after = 3, click = "popup_menu:/menu/item3" }
step { after = 0, expect = "Receive_ShowSlot3", movie = "player_list_panel", args = { "Hard" },
       frames = 600 }
-- The other player ready: the three filled slots, then the countdown.
step { after = 0, expect = "Receive_ShowSlot2", movie = "player_list_panel",
       args = { "Bob", "ordovar - Iron Deacon", "Ready" }, frames = 36000 }
step { after = 10, shot = "lobby_setup" }
step { after = 1, click = "game_setup_movie:/button_ready" }
step { after = 0, expect = "Receive_SetCountdownMessage", movie = "game_setup_movie",
       frames = 600 }
-- The host's own ready mark: every player is ready, and the countdown starts the match.
step { after = 2, click = "player_list_panel:/slot_0_ready" }
step { after = 0, wait = "ui/movies/hud/menu_btn", frames = 3000 }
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
       args = { "1", "Places 1 to 2", "1", "2", "Alice", "1650", "7", "3", "", "0",
                "2", "0", "Bob", "1540", "4", "5" }, frames = 600 }
step { after = 10, shot = "lobby_leaderboard" }
step { after = 2, click = "gamehistory_tabs:/tab_replays" }
step { after = 0, wait = "ui/movies/front_end/gamehistory_replays", frames = 600 }
step { after = 2, click = "gamehistory_replays:/list_mc/entry_0" }
step { after = 2, click = "gamehistory_replays:/button_play" }
