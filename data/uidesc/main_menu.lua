-- The main menu screen: the game's title and the buttons options, credits and quit. Each
-- button raises its click event on release. `uidesc data/uidesc/main_menu.lua
-- data/GameAssets/Data/UI/movies/front_end/main_menu.uid` makes the description.
panel = {
  name = "main_menu",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0xFF1E3A5F,
  widgets = {
    { path = "/title", kind = "text", x = 312, y = 120, w = 400, h = 64, size = 44,
      label = "Ashfall II" },
    { path = "/subtitle", kind = "text", x = 312, y = 196, w = 400, h = 28, size = 18,
      colour = 0xFFB8C4D0, label = "Main menu" },
    { path = "/button_options", kind = "button", x = 392, y = 300, w = 240, h = 56,
      label = "Options", command = "OnClickOptions" },
    { path = "/button_credits", kind = "button", x = 392, y = 380, w = 240, h = 56,
      label = "Credits", command = "OnClickCredits" },
    { path = "/button_quit", kind = "button", x = 392, y = 460, w = 240, h = 56,
      label = "Quit", command = "OnClickQuit" },
  },
  events = { "OnClickOptions", "OnClickCredits", "OnClickQuit" },
}
