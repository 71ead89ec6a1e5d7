-- The War Room's exit menu: close, save, exit to the main menu, exit to the desktop and the
-- overlay button in a column. The exits carry their label in "txt" and their tooltip area in
-- "hit_area". The panel fits the stage to the War Room's panel size and centres it; every
-- button reports its release with its own path. `uidesc data/uidesc/war_room_menu_panel.lua
-- data/GameAssets/Data/UI/movies/war_room/menu_panel.uid` makes the description.
panel = {
  name = "menu_panel",
  width = 400,
  height = 440,
  rate = 30,
  background = 0xE0141A22,
  widgets = {
    { path = "/title", kind = "box", x = 0, y = 0, w = 400, h = 56, colour = 0xFF233040,
      size = 22, label = "War Room" },
    { path = "/button_close", kind = "button", x = 352, y = 8, w = 40, h = 40, label = "X" },
    { path = "/btn_save", kind = "button", x = 40, y = 80, w = 320, h = 56,
      label = "Save campaign" },
    { path = "/btn_exittomenu", kind = "button", x = 40, y = 156, w = 320, h = 56 },
    { path = "/btn_exittomenu/txt", kind = "text", x = 16, y = 16, w = 288, h = 24, size = 16 },
    { path = "/btn_exittomenu/hit_area", kind = "clip", x = 0, y = 0, w = 320, h = 56 },
    { path = "/btn_exittowindows", kind = "button", x = 40, y = 232, w = 320, h = 56 },
    { path = "/btn_exittowindows/txt", kind = "text", x = 16, y = 16, w = 288, h = 24,
      size = 16 },
    { path = "/btn_exittowindows/hit_area", kind = "clip", x = 0, y = 0, w = 320, h = 56 },
    { path = "/btn_home", kind = "button", x = 40, y = 340, w = 320, h = 56,
      label = "Overlay" },
  },
  events = { "OnRelease", "OnRollOver" },
}
