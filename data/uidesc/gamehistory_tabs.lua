-- The game history screen: the title, one tab button per panel (statistics, leaderboards,
-- saved replays) and the back button. The shown tab's panel is a movie of its own laid over
-- the space below the tabs. `uidesc data/uidesc/gamehistory_tabs.lua
-- data/GameAssets/Data/UI/movies/front_end/gamehistory_tabs.uid` makes the description.
panel = {
  name = "gamehistory_tabs",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0xFF1E2638,
  widgets = {
    { path = "/title", kind = "text", x = 312, y = 8, w = 400, h = 40, size = 32,
      label = "Game History" },
    { path = "/tab_stats", kind = "button", x = 112, y = 56, w = 240, h = 36,
      label = "Statistics", command = "OnSelectTab", args = "0" },
    { path = "/tab_leaderboard", kind = "button", x = 392, y = 56, w = 240, h = 36,
      label = "Leaderboards", command = "OnSelectTab", args = "1" },
    { path = "/tab_replays", kind = "button", x = 672, y = 56, w = 240, h = 36,
      label = "Replays", command = "OnSelectTab", args = "4" },
    { path = "/shown_tab", kind = "text", x = 112, y = 96, w = 200, h = 20, size = 12,
      colour = 0xFFB8C4D0, label = "" },
    { path = "/button_back", kind = "button", x = 392, y = 712, w = 240, h = 44,
      label = "Back", command = "OnClickBack" },
  },
  calls = { "Receive_ShowTab", "Receive_ShowPlayerStats", "Receive_HidePlayerStats" },
  events = { "OnSelectTab", "OnClickBack" },
  functions = {
    Receive_ShowTab = { { op = "setText", target = "/shown_tab", text = "$1" } },
  },
}
