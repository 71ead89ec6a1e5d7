-- The credits screen's movie: the list area the credits roll through, the legal text below it
-- and the calls the screen makes. `uidesc data/uidesc/credits.lua
-- data/GameAssets/Data/UI/movies/front_end/credits.uid` makes the description.
panel = {
  name = "credits",
  width = 1280,
  height = 1200,
  rate = 30,
  background = 0xFF10141C,
  widgets = {
    { path = "/list_mc", kind = "box", x = 240, y = 120, w = 800, h = 900,
      colour = 0xFF1C2430, label = "" },
    { path = "/legal_txt", kind = "text", x = 240, y = 1060, w = 800, h = 80, size = 14,
      colour = 0xFFB8C4D0, label = "" },
  },
  calls = { "Receive_Reset", "Receive_AddItem", "Receive_PositionItems",
            "Receive_ScrollCredits", "Receive_SetLegalText" },
  events = { "Send_OnCreditsDone" },
}
