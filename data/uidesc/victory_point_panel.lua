-- The victory-point counters at the top centre of the HUD: the balance bar of team games
-- ("/vp_panel_mc/bar", 200 frames: 100 is balanced, lower frames the local team leading,
-- higher the enemy) over the panel's plate. The stage is drawn for a screen 1200 pixels high.
-- `uidesc data/uidesc/victory_point_panel.lua
-- data/GameAssets/Data/UI/movies/hud/victory_point_panel.uid` makes the description.
panel = {
  name = "victory_point_panel",
  width = 480,
  height = 64,
  background = 0x00000000,
  widgets = {
    { path = "/vp_panel_mc", kind = "box", x = 0, y = 0, w = 480, h = 64, colour = 0xC0181C24,
      label = "" },
    { path = "/vp_panel_mc/bar", kind = "bar", x = 40, y = 40, w = 400, h = 12,
      colour = 0xFF3060C0, frames = 200 },
  },
  calls = {
    "SetVPCount", "Receive_SelectPanelType", "Receive_SetFFATeamVisible",
    "Receive_SetFFATooltips", "Receive_SetFFAMaxTickets", "Receive_InitializeFFAUIElements",
    "SetTeamVPCount", "Receive_SetFFAVPCount", "SetTeamScore", "SetTeamScore_FFA",
    "Receive_ChangeLeaderArrowPosition",
  },
}
