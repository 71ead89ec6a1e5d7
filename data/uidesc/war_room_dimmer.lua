-- The War Room's dimmer: a dark veil over the whole window behind the modal panels (exit
-- menu, reward dialog, tutorial). It has no widgets the code addresses. `uidesc
-- data/uidesc/war_room_dimmer.lua data/GameAssets/Data/UI/movies/war_room/dimmer.uid` makes
-- the description.
panel = {
  name = "dimmer",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0x00000000,
  widgets = {
    { path = "/veil", kind = "box", x = 0, y = 0, w = 1024, h = 768, colour = 0xA0000000 },
  },
}
