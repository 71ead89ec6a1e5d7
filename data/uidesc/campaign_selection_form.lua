-- The campaign selection: the title, the clickable background under the squad stage the form
-- draws into the front end's render texture ("/squad_view", one movie cell; a click selects the
-- campaign of the squad under the mouse), the start button of the new-campaign panel, the
-- waiting text of a co-operative partner and the back button.
-- `uidesc data/uidesc/campaign_selection_form.lua
-- data/GameAssets/Data/UI/movies/front_end/campaign_selection_form.uid` makes the description.
panel = {
  name = "campaign_selection_form",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0xFF2A2E4A,
  widgets = {
    { path = "/clickable_background", kind = "button", x = 0, y = 0, w = 1024, h = 768,
      label = "", colour = 0xFF2A2E4A, command = "OnClickBackground" },
    { path = "/squad_view", kind = "clip", x = 0, y = 0, w = 1024, h = 768 },
    { path = "/title", kind = "text", x = 312, y = 32, w = 400, h = 56, size = 40,
      label = "Campaign" },
    { path = "/waiting_for", kind = "text", x = 312, y = 96, w = 400, h = 32, size = 18,
      label = "" },
    { path = "/start_campaign", kind = "button", x = 132, y = 660, w = 240, h = 56,
      label = "Start", command = "OnNewCampaign", args = "Commander" },
    { path = "/button_back", kind = "button", x = 652, y = 660, w = 240, h = 56, label = "Back",
      command = "OnBack" },
  },
  calls = { "Reset", "SetWaitingFor", "Receive_ShowNewCampaign", "GetDifficulty",
            "ResetNewCampaignName" },
  events = { "OnClickBackground", "OnNewCampaign", "OnBack" },
}
