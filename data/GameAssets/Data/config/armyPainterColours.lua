-- The army painter's paints and default badges. Paint indices are the entries' positions in
-- key order; players' colour records carry them, so every machine must read the same file.
TeamColourInfoList =
{
	Colours =
	{
		{ teamColour = { 200, 30, 30 }, teamSpecular = { 60, 20, 20 }, teamGloss = 0.5, paintLocId = 0, paintName = "ember_red", armyPainterVisibility = true, materialSlots = { 1, 2 } },
		{ teamColour = { 40, 70, 160 }, teamSpecular = { 20, 30, 60 }, teamGloss = 0.4, paintLocId = 0, paintName = "deep_blue", armyPainterVisibility = true },
		{ teamColour = { 220, 200, 120 }, teamSpecular = { 80, 70, 40 }, teamGloss = 0.7, paintLocId = 0, paintName = "brass", armyPainterVisibility = true },
		{ teamColour = { 30, 30, 30 }, teamSpecular = { 10, 10, 10 }, teamGloss = 0.2, paintLocId = 0, paintName = "soot", armyPainterVisibility = true },
		{ teamColour = { 90, 120, 60 }, teamSpecular = { 30, 40, 20 }, teamGloss = 0.3, paintLocId = 0, paintName = "moss", armyPainterVisibility = true },
	},
	Badges =
	{
		{ badgeTextureName = "nobadge", helpTextID = 0, armyPainterVisibility = true, usableRaces = { "ordovar", "vendrake" } },
		{ badgeTextureName = "ordovar_crest", helpTextID = 0, armyPainterVisibility = true, usableRaces = { "ordovar" } },
		{ badgeTextureName = "vendrake_claw", helpTextID = 0, armyPainterVisibility = true, usableRaces = { "vendrake" } },
	},
}
