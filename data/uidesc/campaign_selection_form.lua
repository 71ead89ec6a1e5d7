-- The campaign selection: the title and the squad stage the form draws into the front end's
-- render texture ("/squad_view", one movie cell). `uidesc data/uidesc/campaign_selection_form.lua
-- data/GameAssets/Data/UI/movies/front_end/campaign_selection_form.uid` makes the description.
panel = {
  name = "campaign_selection_form",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0xFF2A2E4A,
  widgets = {
    { path = "/squad_view", kind = "clip", x = 0, y = 0, w = 1024, h = 768 },
    { path = "/title", kind = "text", x = 312, y = 32, w = 400, h = 56, size = 40,
      label = "Campaign" },
  },
  calls = {},
  events = {},
}
