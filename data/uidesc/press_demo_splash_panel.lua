-- The demonstration build's closing screen: a background card over the HUD and a continue
-- button, shown after the closing movie. The stage is drawn for a screen 1200 pixels high and
-- sits centred at the top of the viewport; the panel scales it down on smaller screens. The
-- continue button raises "OnRelease" with its own path. `uidesc
-- data/uidesc/press_demo_splash_panel.lua
-- data/GameAssets/Data/UI/movies/press_demo_splash_panel.uid` makes the description.
panel = {
  name = "press_demo_splash_panel",
  width = 1600,
  height = 1200,
  rate = 30,
  background = 0x00000000,
  widgets = {
    { path = "/demo_back", kind = "box", x = 0, y = 0, w = 1600, h = 1200, colour = 0xFF101820,
      size = 48, label = "Thank you for playing" },
    { path = "/continue_btn", kind = "button", x = 680, y = 1040, w = 240, h = 64,
      label = "Continue", command = "OnRelease", args = "/continue_btn" },
  },
  events = { "OnRelease" },
}
