-- The War Room's talking head: the speaker's portrait video with name, subtitle and the
-- intercepted-transmission marker, in a frame over the star map's upper right corner. The
-- frame's size labels: "large" and "small" rest, "enlarging" and "shrinking" animate between
-- them. The container slides in with "opening" (its end raises "OnSlideInComplete") and out
-- with "closing". `uidesc data/uidesc/talking_head.lua
-- data/GameAssets/Data/UI/movies/war_room/talking_head.uid` makes the description.
panel = {
  name = "talking_head",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0x00000000,
  widgets = {
    { path = "/container_mc", kind = "clip", x = 0, y = 0, w = 1024, h = 768, frames = 8,
      labels = { opening = 1, closing = 5 }, endCommand = "OnSlideInComplete" },
    { path = "/container_mc/intel_event", kind = "clip", x = 664, y = 24, w = 344, h = 136,
      frames = 24, labels = { large = 1, shrinking = 2, small = 12, enlarging = 13 } },
    { path = "/container_mc/intel_event/subtitle_background_mc", kind = "box", x = 128, y = 40,
      w = 216, h = 96, colour = 0xC0101820, label = "" },
    { path = "/container_mc/intel_event/intercepted_vox_mc", kind = "box", x = 0, y = 0,
      w = 120, h = 20, colour = 0xFF802020, size = 11, label = "Intercepted" },
    { path = "/container_mc/intel_event/portrait", kind = "image", x = 0, y = 24, w = 112,
      h = 112, image = "data:ui/textures/generic/talking_head" },
    { path = "/container_mc/intel_event/text/actor_name", kind = "text", x = 136, y = 16,
      w = 208, h = 22, size = 16, colour = 0xFFF2D890 },
    { path = "/container_mc/intel_event/text/subtitle", kind = "text", x = 136, y = 44,
      w = 200, h = 88, size = 13, wrap = true },
  },
  calls = {},
  events = { "OnSlideInComplete" },
}
