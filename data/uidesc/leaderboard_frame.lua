-- The leaderboard frame: its title and back button around the leaderboard panel, whose movie
-- lies over the space below the title. `uidesc data/uidesc/leaderboard_frame.lua
-- data/GameAssets/Data/UI/movies/front_end/leaderboard_frame.uid` makes the description.
panel = {
  name = "leaderboard_frame",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0xFF1E2638,
  widgets = {
    { path = "/title", kind = "text", x = 312, y = 8, w = 400, h = 40, size = 32,
      label = "Leaderboards" },
    { path = "/button_back", kind = "button", x = 392, y = 712, w = 240, h = 44,
      label = "Back", command = "OnClickLeaderboardBack" },
  },
  calls = {},
  events = { "OnClickLeaderboardBack" },
}
