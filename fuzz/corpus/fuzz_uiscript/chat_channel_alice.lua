-- One side of the chat channel run (afl2 -dev -uiscript scripts/chat_channel_alice.lua, logged
-- in to the online service as alice; scripts/chat_channel_bob.lua is the other side, started
-- once she is in the channel): from the main menu the chat lobby's button opens the small chat
-- window, where the typed "/join Quills" makes the channel "Quills" and joins it. Once bob's
-- row shows in the channel's user list, alice types a line with markup characters into the
-- input line and sends it; she waits for bob's line (he answers hers), which the window shows
-- escaped (the picture "chat_channel_alice"), then types "/quit" and confirms the question,
-- which ends the program.
step { frame = 1, wait = "ui/movies/fullscreen_display", frames = 30000 }
step { after = 1, key = "Escape" }
step { after = 0, wait = "ui/movies/front_end/front_end_fullscreen_display", frames = 30000 }
step { after = 0, wait = "ui/movies/front_end/main_menu", frames = 300 }
step { after = 0, wait = "ui/movies/front_end/eula_box", frames = 60 }
step { after = 1, click = "eula_box:/box/button_accept" }
step { after = 0, wait = "ui/movies/front_end/chat_channels_panel", frames = 600 }
step { after = 2, click = "chat_channels_panel:/root_mc/chat_minimized_mc/chat_btn" }
-- The channel "Quills" by the typed command.
step { after = 2, click = "chat_channels_panel:/root_mc/chat_lobby_mc/input_mc/input_txt" }
step { after = 1, text = "/join Quills" }
step { after = 1, click = "chat_channels_panel:/root_mc/chat_lobby_mc/send_btn" }
step { after = 0, expect = "Receive_AddChannelTab", movie = "chat_channels_panel",
       frames = 3000 }
-- Bob in the channel (his online id and name).
step { after = 0, expect = "Receive_AddUser", movie = "chat_channels_panel",
       args = { "76561197960265730", "Bob" }, frames = 36000 }
step { after = 30, click = "chat_channels_panel:/root_mc/chat_lobby_mc/input_mc/input_txt" }
step { after = 1, text = 'a<b & "c" 1/2' }
step { after = 1, click = "chat_channels_panel:/root_mc/chat_lobby_mc/send_btn" }
-- Bob's line, escaped as every chat text is.
step { after = 0, expect = "Receive_AddMessage", movie = "chat_channels_panel",
       args = { "Bob", "'x' &amp; &lt;y&gt;" }, frames = 36000 }
step { after = 30, shot = "chat_channel_alice" }
step { after = 1, click = "chat_channels_panel:/root_mc/chat_lobby_mc/input_mc/input_txt" }
step { after = 1, text = "/quit" }
step { after = 1, click = "chat_channels_panel:/root_mc/chat_lobby_mc/send_btn" }
step { after = 0, wait = "ui/movies/front_end/message_box", frames = 60 }
step { after = 1, click = "message_box:/box/button1" }
