-- Loading tips of the match loading screen: general tips, tips per win condition and per
-- race. A tip is a string id, as a number or as text ("$555100").
multiplayer_tips = {
  generic_tips = {
    "$9170001",
    "$9170002",
    "$9170003",
    9170004,
  },
  win_condition_tips = {
    { name = "annihilate", tips = { "$9170101", "$9170102" } },
    { name = "control_area", tips = { "$9170111", "$9170112" } },
  },
  race_tips = {
    { name = "legion", tips = { "$9170201", "$9170202" } },
    { name = "ashborn", tips = { "$9170211", "$9170212" } },
    { name = "wardens", tips = { "$9170221" } },
  },
}
