-- The survival mode's victory animation, filling the screen: "/victory_mc" rests at its first
-- frame until "begin" plays it; its last frame raises "OnVictoryTimelineComplete".
-- `uidesc data/uidesc/bastion_gamewin.lua data/GameAssets/Data/UI/movies/bastion_gamewin.uid`
-- makes the description.
panel = {
  name = "bastion_gamewin",
  width = 1024,
  height = 768,
  background = 0x00000000,
  widgets = {
    { path = "/victory_mc", kind = "box", x = 212, y = 284, w = 600, h = 200,
      colour = 0xE0286030, size = 48, label = "Victory", frames = 90,
      labels = { begin = 2 }, endCommand = "OnVictoryTimelineComplete" },
  },
  events = { "OnVictoryTimelineComplete" },
}
