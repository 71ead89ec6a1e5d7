-- The options screen: its title and a back button that raises its click event on release.
-- `uidesc data/uidesc/options_form.lua
-- data/GameAssets/Data/UI/movies/front_end/options_form.uid` makes the description.
panel = {
  name = "options_form",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0xFF2E4A2A,
  widgets = {
    { path = "/title", kind = "text", x = 312, y = 120, w = 400, h = 64, size = 44,
      label = "Options" },
    { path = "/button_back", kind = "button", x = 392, y = 620, w = 240, h = 56,
      label = "Back", command = "OnClickBack" },
  },
  events = { "OnClickBack" },
}
