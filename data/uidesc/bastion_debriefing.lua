-- The survival mode's debriefing: the result pictures and headers (with the wave reached;
-- "opening" plays them), the score and experience earned, three players' summaries (name
-- button, portrait, experience, level-up marks, three attributes), the level-up page (rank,
-- lifetime statistics, the rank badge with its gem, the reward) and the return line. The body
-- plays "summary_fade_in" and raises "OnSquadSummaryFadeIn"; the level-up page plays "start"
-- and raises "OnBadgePanelShown"; the reward clip plays "opening" (or "opening2") and raises
-- "OnRewardPanelAnimEnded" at its end; "/fade_to_black"
-- parks at "opened" and plays "closing" to "OnDebriefingCloseAnimEnd". The panel holds every
-- timeline until its binding plays it.
-- `uidesc data/uidesc/bastion_debriefing.lua
-- data/GameAssets/Data/UI/movies/bastion_debriefing.uid` makes the description.
local widgets = {}
local function add(widget)
  widgets[#widgets + 1] = widget
end
local function text(path, x, y, w, h, size)
  add({ path = path, kind = "text", x = x, y = y, w = w, h = h, size = size or 14 })
end
-- A picture widget: its clip (with the "opening" timeline when asked) and the "/image" clip
-- the picture loads into.
local function picture(path, x, y, w, h, opens)
  local clip = { path = path, kind = "clip", x = x, y = y, w = w, h = h }
  if opens then
    clip.frames = 30
    clip.labels = { opening = 2 }
  end
  add(clip)
  add({ path = path .. "/image", kind = "image", x = 0, y = 0, w = w, h = h,
        image = "data:ui/textures/generic/placeholder" })
end

add({ path = "/debriefing", kind = "box", x = 0, y = 0, w = 1024, h = 768, colour = 0xF0101418,
      label = "", frames = 30, labels = { opening = 2 } })
text("/debriefing/return_txt", 32, 736, 960, 24, 14)
local results = { "standard_victory", "standard_defeat", "light_victory", "light_defeat" }
for i = 1, #results do
  picture("/debriefing/" .. results[i], 0, 0, 1024, 120, true)
end
picture("/debriefing/header_victory", 312, 16, 400, 80, true)
picture("/debriefing/header_defeat", 312, 16, 400, 80, true)
text("/debriefing/header_defeat/wave_txt/txt", 0, 56, 400, 24, 16)

local body = "/debriefing/body"
add({ path = body, kind = "clip", x = 32, y = 128, w = 960, h = 600, frames = 40,
      labels = { summary_fade_in = 2 }, endCommand = "OnSquadSummaryFadeIn" })
add({ path = body .. "/continue_btn", kind = "button", x = 780, y = 552, w = 160, h = 40,
      label = "Continue" })
add({ path = "/debriefing/header_squad_summary", kind = "clip", x = 32, y = 100, w = 960, h = 28 })
text("/debriefing/header_squad_summary/wave_txt/txt", 0, 0, 960, 28, 18)

local summary = body .. "/squad_summary"
add({ path = summary, kind = "clip", x = 0, y = 0, w = 960, h = 540 })
text(summary .. "/score_mc/score_container/score_txt", 0, 0, 480, 32, 24)
text(summary .. "/xp_mc/xp_container/xp_earned_txt", 480, 0, 480, 32, 24)
for i = 0, 2 do
  local squad = summary .. "/squad_0" .. i
  add({ path = squad, kind = "clip", x = i * 320, y = 48, w = 312, h = 400 })
  add({ path = squad .. "/gamertag_mc", kind = "button", x = 0, y = 0, w = 312, h = 28 })
  text(squad .. "/gamertag_mc/gamertag_txt", 0, 0, 312, 28, 16)
  picture(squad .. "/portrait", 0, 32, 312, 160)
  add({ path = squad .. "/xp", kind = "bar", x = 0, y = 196, w = 312, h = 10,
        colour = 0xFFD0A040 })
  text(squad .. "/xp/xp_text", 0, 12, 220, 20)
  text(squad .. "/xp/level_text", 220, 12, 92, 20)
  add({ path = squad .. "/lvl_up_back", kind = "box", x = 0, y = 232, w = 312, h = 24,
        colour = 0x80D0A040, label = "" })
  add({ path = squad .. "/lvl_up_arrows", kind = "clip", x = 280, y = 232, w = 32, h = 24 })
  for a = 0, 2 do
    text(squad .. "/attr_" .. a, 0, 264 + a * 32, 312, 24)
  end
end

local levelUp = "/debriefing/body_level_up"
add({ path = levelUp, kind = "clip", x = 32, y = 128, w = 960, h = 540, frames = 40,
      labels = { start = 2 }, endCommand = "OnBadgePanelShown" })
text(levelUp .. "/rank_txt", 0, 0, 960, 32, 24)
local stats = { "lifetime_kills_txt", "lifetime_deaths_txt", "lifetime_revivals_txt",
                "highest_wave_txt", "highest_score_txt", "leaderboard_fail_txt" }
for i = 1, #stats do
  text(levelUp .. "/squad/" .. stats[i], 340, 40 + i * 32, 300, 24)
end
picture(levelUp .. "/squad/portrait", 0, 40, 320, 200)
add({ path = levelUp .. "/current_rank_img_mc", kind = "clip", x = 680, y = 40, w = 200,
      h = 200, frames = 4, labels = { elite0 = 1, elite1 = 2, elite2 = 3, elite3 = 4 } })
picture(levelUp .. "/current_rank_img_mc/gem_mc", 0, 0, 200, 200)
picture(levelUp .. "/current_rank_img_mc/badge_mc", 40, 40, 120, 120)
add({ path = levelUp .. "/reward_panel_mc", kind = "clip", x = 240, y = 300, w = 480, h = 120,
      frames = 60, labels = { opening = 2, opening2 = 31 }, endCommand = "OnRewardPanelAnimEnded" })
add({ path = levelUp .. "/reward_panel_mc/reward_hit_area", kind = "box", x = 0, y = 0, w = 480,
      h = 120, colour = 0x40FFFFFF, label = "" })
picture(levelUp .. "/reward_panel_mc/reward_panel/item_icon", 8, 8, 104, 104)
text(levelUp .. "/reward_panel_mc/reward_panel/item_name_txt", 120, 40, 352, 28, 18)

add({ path = "/fade_to_black", kind = "clip", x = 0, y = 0, w = 1024, h = 768, frames = 30,
      labels = { opened = 1, closing = 2 }, endCommand = "OnDebriefingCloseAnimEnd" })

panel = {
  name = "bastion_debriefing",
  width = 1024,
  height = 768,
  background = 0x00000000,
  widgets = widgets,
  calls = { "StartSquadXPAnimation" },
  events = {
    "OnSquadSummaryFadeIn", "OnDebriefingCloseAnimEnd", "OnBadgePanelShown",
    "OnRewardPanelSwap", "OnRewardPanelAnimEnded", "OnStartXPAnimSound", "OnXPBarFlip",
  },
}
