-- The wargear the march carries but nobody wears yet, by wargear type (slot order kept), and
-- the wargear lost for good.

inventory = {
	weapon = {
		{ blueprint = "wargear\\wargear\\ember_blade", new = true },
		{ blueprint = "wargear\\wargear\\ember_flamer_pack", new = false },
	},
	armour = {},
	accessory = {},
	commander_accessory = {
		{ blueprint = "wargear\\wargear\\ash_charm", new = true },
	},
	consumable = {},
	expendable = {
		{ blueprint = "wargear\\wargear\\ember_field_manual", new = true },
	},
}

destroyed_inventory = {}
