-- The game options panel of the set-up and matchmaking screens, drawn over the right side of
-- the screen (the player list keeps the left): a heading and the five drop-downs, map, victory
-- condition, tickets, starting location and starting resources, each a drop-down box the
-- runtime makes at "/dropdown_<n>" under its title "/title_<n>". The panel fills the boxes,
-- sets the titles ("Receive_SetDropDownTitle<n>") and shows or hides them
-- ("Receive_ShowDropDownTitle<n>"); a choice comes back as the box's own select event.
-- `uidesc data/uidesc/game_options_panel.lua
-- data/GameAssets/Data/UI/movies/front_end/game_options_panel.uid` makes the description.
local widgets = {
  { path = "/heading", kind = "text", x = 620, y = 64, w = 380, h = 32, size = 24,
    label = "Game Options" },
}
local calls = {}
local functions = {}
for n = 0, 4 do
  local y = 112 + n * 72
  widgets[#widgets + 1] = { path = "/title_" .. n, kind = "text", x = 620, y = y, w = 380,
                            h = 22, size = 15, colour = 0xFFB8C4D0, label = "" }
  widgets[#widgets + 1] = { path = "/dropdown_" .. n, kind = "clip", x = 620, y = y + 24,
                            w = 380, h = 30 }
  local title = "Receive_SetDropDownTitle" .. n
  local shown = "Receive_ShowDropDownTitle" .. n
  calls[#calls + 1] = title
  calls[#calls + 1] = shown
  functions[title] = { { op = "setText", target = "/title_" .. n, text = "$1" } }
  functions[shown] = { { op = "setVisible", target = "/title_" .. n, visible = "$1" } }
end

panel = {
  name = "game_options_panel",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0x00000000,
  widgets = widgets,
  calls = calls,
  events = {},
  functions = functions,
}
