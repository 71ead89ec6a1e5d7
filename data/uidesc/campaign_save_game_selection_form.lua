-- The campaign save selection: five save rows (a click asks before entering the save), the
-- new-campaign button of each row (asks whether the save may be replaced) and the back button.
-- `uidesc data/uidesc/campaign_save_game_selection_form.lua
-- data/GameAssets/Data/UI/movies/front_end/campaign_save_game_selection_form.uid` makes the
-- description.
panel = {
  name = "campaign_save_game_selection_form",
  width = 1024,
  height = 768,
  rate = 30,
  background = 0xFF2A2E4A,
  widgets = {
    { path = "/title", kind = "text", x = 312, y = 40, w = 400, h = 56, size = 40,
      label = "Campaign saves" },
    { path = "/save_0", kind = "button", x = 112, y = 140, w = 560, h = 64, label = "",
      command = "OnChooseSave", args = "0" },
    { path = "/replace_0", kind = "button", x = 692, y = 140, w = 220, h = 64,
      label = "New campaign", command = "OnReplaceSave", args = "0" },
    { path = "/save_1", kind = "button", x = 112, y = 220, w = 560, h = 64, label = "",
      command = "OnChooseSave", args = "1" },
    { path = "/replace_1", kind = "button", x = 692, y = 220, w = 220, h = 64,
      label = "New campaign", command = "OnReplaceSave", args = "1" },
    { path = "/save_2", kind = "button", x = 112, y = 300, w = 560, h = 64, label = "",
      command = "OnChooseSave", args = "2" },
    { path = "/replace_2", kind = "button", x = 692, y = 300, w = 220, h = 64,
      label = "New campaign", command = "OnReplaceSave", args = "2" },
    { path = "/save_3", kind = "button", x = 112, y = 380, w = 560, h = 64, label = "",
      command = "OnChooseSave", args = "3" },
    { path = "/replace_3", kind = "button", x = 692, y = 380, w = 220, h = 64,
      label = "New campaign", command = "OnReplaceSave", args = "3" },
    { path = "/save_4", kind = "button", x = 112, y = 460, w = 560, h = 64, label = "",
      command = "OnChooseSave", args = "4" },
    { path = "/replace_4", kind = "button", x = 692, y = 460, w = 220, h = 64,
      label = "New campaign", command = "OnReplaceSave", args = "4" },
    { path = "/button_back", kind = "button", x = 392, y = 640, w = 240, h = 56, label = "Back",
      command = "OnClickBack" },
  },
  calls = { "SetCampaignInfo" },
  events = { "OnChooseSave", "OnReplaceSave", "OnClickBack" },
}
