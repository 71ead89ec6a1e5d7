-- The campaign party panel: the two players of a co-operative campaign match, a row each with
-- the player's name and voice state (a click opens the player's popup). `uidesc
-- data/uidesc/campaign_party_panel.lua data/GameAssets/Data/UI/movies/front_end/campaign_party_panel.uid`
-- makes the description.
panel = {
  name = "campaign_party_panel",
  width = 400,
  height = 160,
  rate = 30,
  background = 0xFF1B2540,
  widgets = {
    { path = "/title", kind = "text", x = 16, y = 4, w = 368, h = 32, size = 20, label = "Party" },
    { path = "/row_0", kind = "button", x = 16, y = 40, w = 368, h = 52, label = "",
      command = "OnItemClick", args = "0" },
    { path = "/row_0/name", kind = "text", x = 12, y = 12, w = 280, h = 28, size = 18,
      label = "" },
    { path = "/row_0/voice", kind = "text", x = 300, y = 12, w = 56, h = 28, size = 18,
      label = "" },
    { path = "/row_1", kind = "button", x = 16, y = 100, w = 368, h = 52, label = "",
      command = "OnItemClick", args = "1" },
    { path = "/row_1/name", kind = "text", x = 12, y = 12, w = 280, h = 28, size = 18,
      label = "" },
    { path = "/row_1/voice", kind = "text", x = 300, y = 12, w = 56, h = 28, size = 18,
      label = "" },
  },
  calls = { "Receive_PopulateList", "Receive_UpdateVoice", "Receive_SetVisible" },
  events = { "OnItemClick" },
  functions = {
    Receive_PopulateList = {
      { op = "setText", target = "/row_0/name", text = "$2" },
      { op = "setText", target = "/row_1/name", text = "$12" },
    },
  },
}
