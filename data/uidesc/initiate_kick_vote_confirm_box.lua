-- The confirmation of starting a kick vote: a title, a warning, the question whether to go on
-- and yes and no buttons. The box is drawn for a screen 1600 pixels wide and sits in the
-- middle of the viewport; the panel scales it down on smaller screens. The buttons raise
-- "OnRelease" with their own paths. `uidesc data/uidesc/initiate_kick_vote_confirm_box.lua
-- data/GameAssets/Data/UI/movies/message_boxes/initiate_kick_vote_confirm_box.uid` makes the
-- description.
panel = {
  name = "initiate_kick_vote_confirm_box",
  width = 560,
  height = 240,
  rate = 30,
  background = 0xE0181C24,
  widgets = {
    { path = "/title_txt", kind = "text", x = 16, y = 12, w = 528, h = 28, size = 18 },
    { path = "/warning_txt", kind = "text", x = 16, y = 48, w = 528, h = 64, size = 14,
      wrap = true },
    { path = "/continue_txt", kind = "text", x = 16, y = 120, w = 528, h = 32, size = 14 },
    { path = "/yes_btn", kind = "button", x = 16, y = 172, w = 250, h = 48, label = "Yes",
      command = "OnRelease", args = "/yes_btn" },
    { path = "/no_btn", kind = "button", x = 294, y = 172, w = 250, h = 48, label = "No",
      command = "OnRelease", args = "/no_btn" },
  },
  events = { "OnRelease" },
}
