-- The developer's test card: one clip of every kind the UI runtime draws, and the widgets
-- the test card movie binds to them. `uidesc data/uidesc/test_card.lua
-- data/GameAssets/Data/UI/movies/test_card.uid` makes the description.
panel = {
  name = "test_card",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0xFF1C2430,
  widgets = {
    { path = "/title", kind = "text", x = 32, y = 24, w = 640, h = 40, size = 28,
      label = "Test card" },
    { path = "/subtitle", kind = "text", x = 32, y = 72, w = 640, h = 24, size = 16,
      colour = 0xFFB8C4D0, label = "Texts, a picture, a button, a bar, a slider, a drop-down" },
    { path = "/picture", kind = "image", x = 32, y = 128, w = 128, h = 128,
      image = "DATA:UI/textures/icons/ok.png" },
    { path = "/button_ok", kind = "button", x = 200, y = 160, w = 200, h = 64, label = "OK" },
    { path = "/bar", kind = "bar", x = 200, y = 264, w = 400, h = 24 },
    { path = "/slider", kind = "box", x = 200, y = 320, w = 400, h = 32, label = "Slider" },
    { path = "/dropdown", kind = "box", x = 200, y = 376, w = 240, h = 32, label = "Drop-down" },
  },
  events = { "OnPress", "OnRelease", "OnRollOver", "OnRollOut" },
}
