-- The destination pattern of group moves (docs/formats/destination_formation.md): one spot per
-- squad, breadth first from the root; x runs across the move (positive to the right), y along
-- it (positive ahead), both multiplied by scale. Seven spots: the destination, one to each
-- side, one behind, then one further out on each of those three lines.
formation =
{
	scale = 6,
	x = 0, y = 0,
	Children =
	{
		{ x = -1, y = 0, Children = { { x = -1, y = 0 } } },
		{ x = 1, y = 0, Children = { { x = 1, y = 0 } } },
		{ x = 0, y = -1, Children = { { x = 0, y = -1 } } },
	},
}
