-- The question whether to start a kick vote against a player whose machine lags: a title with
-- the player's name, the question, the seconds left and two buttons. The box is drawn for a
-- screen 1600 pixels wide and sits at the top-left corner; the panel scales it down on
-- smaller screens. The buttons raise "OnRelease" with their own paths. `uidesc
-- data/uidesc/initiate_kick_vote_box.lua
-- data/GameAssets/Data/UI/movies/message_boxes/initiate_kick_vote_box.uid` makes the
-- description.
panel = {
  name = "initiate_kick_vote_box",
  width = 480,
  height = 200,
  rate = 30,
  background = 0xE0181C24,
  widgets = {
    { path = "/title_txt", kind = "text", x = 16, y = 12, w = 448, h = 28, size = 18 },
    { path = "/question_txt", kind = "text", x = 16, y = 48, w = 384, h = 64, size = 14,
      wrap = true },
    { path = "/timer_txt", kind = "text", x = 408, y = 48, w = 56, h = 40, size = 28 },
    { path = "/kick_btn", kind = "button", x = 16, y = 132, w = 210, h = 48, label = "Kick",
      command = "OnRelease", args = "/kick_btn" },
    { path = "/dont_kick_btn", kind = "button", x = 254, y = 132, w = 210, h = 48,
      label = "Don't kick", command = "OnRelease", args = "/dont_kick_btn" },
  },
  events = { "OnRelease" },
}
