-- The default chapters: one colour scheme per sample race.
ChapterColours =
{
	{
		chapterKeyName = "ordovar_iron_guard", chapterNameID = 0, teamTex = "1",
		usableRaces = { "ordovar" }, armyPainterVisibility = true,
		primaryColourName = "ember_red", secondaryColourName = "soot",
		tintColourName = "brass", extraColourName = "soot", badge1Tex = "ordovar_crest",
	},
	{
		chapterKeyName = "vendrake_tide", chapterNameID = 0, teamTex = "2",
		usableRaces = { "vendrake" }, armyPainterVisibility = true,
		primaryColourName = "deep_blue", secondaryColourName = "moss",
		tintColourName = "brass", extraColourName = "soot", badge1Tex = "vendrake_claw",
	},
}
