CommandBPDatabase =
{
	{
		name = "setvariable",
		help = "Sets a variable of the visual.",
		parameters =
		{
			{ name = "Variable", help = "The variable.", default = "" },
			{ name = "Value", help = "The value.", default = "0" },
		},
	},
	{
		name = "animator_attachment",
		parameters =
		{
			{ name = "enable", default = "true", values = { "true", "false" } },
			{ name = "attachment_name", default = "%attachment_name" },
		},
	},
}
