-- The other side of the chat channel run (afl2 -dev -uiscript scripts/chat_channel_bob.lua,
-- logged in to the online service as bob, started once scripts/chat_channel_alice.lua made
-- the channel "Quills"): the chat lobby's button opens the small window, where the typed
-- "/join Quills" joins alice's channel. Bob waits for alice's line, which the window shows
-- escaped, then types his line with markup characters and sends it; once the channel hands it
-- back (the picture "chat_channel_bob") he quits through "/quit". Alice's line is awaited from
-- the moment bob sees her in the channel, before she can send it; she awaits bob's from the
-- moment she sent hers, before bob can answer.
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
-- Alice in the channel (her online id and name).
step { after = 0, expect = "Receive_AddUser", movie = "chat_channels_panel",
       args = { "76561197960265729", "Alice" }, frames = 36000 }
-- Alice's line (she sends it once she sees bob in the channel), escaped as every chat text is.
step { after = 0, expect = "Receive_AddMessage", movie = "chat_channels_panel",
       args = { "Alice", "a&lt;b &amp; \"c\" 1&#47;2" }, frames = 36000 }
step { after = 30, click = "chat_channels_panel:/root_mc/chat_lobby_mc/input_mc/input_txt" }
step { after = 1, text = "'x' & <y>" }
step { after = 1, click = "chat_channels_panel:/root_mc/chat_lobby_mc/send_btn" }
-- His own line as the channel hands it back, escaped too.
step { after = 0, expect = "Receive_AddMessage", movie = "chat_channels_panel",
       args = { "Bob", "'x' &amp; &lt;y&gt;" }, frames = 36000 }
step { after = 30, shot = "chat_channel_bob" }
step { after = 1, click = "chat_channels_panel:/root_mc/chat_lobby_mc/input_mc/input_txt" }
step { after = 1, text = "/quit" }
step { after = 1, click = "chat_channels_panel:/root_mc/chat_lobby_mc/send_btn" }
step { after = 0, wait = "ui/movies/front_end/message_box", frames = 60 }
step { after = 1, click = "message_box:/box/button1" }
