-- The War Room's waiting text: one line in a banner ("waiting for <player>"). The code plays
-- the root labels "opening" and "closing" as the panel comes and goes; the stand-in has no
-- animation for them. The panel fits the stage to the War Room's panel size and centres it.
-- `uidesc data/uidesc/war_room_waiting_for_panel.lua
-- data/GameAssets/Data/UI/movies/war_room/waiting_for_panel.uid` makes the description.
panel = {
  name = "waiting_for_panel",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0x00000000,
  widgets = {
    { path = "/waiting_for_mc", kind = "box", x = 262, y = 20, w = 500, h = 56,
      colour = 0xD0141A22 },
    { path = "/waiting_for_mc/waiting_for_text/waiting_for_txt", kind = "text", x = 16, y = 14,
      w = 468, h = 28, size = 18 },
  },
  calls = { "gotoAndPlay" },
}
