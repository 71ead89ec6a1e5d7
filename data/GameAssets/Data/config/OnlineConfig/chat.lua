-- The chat's moderators: the members of rank 5 in this community group of the online service
-- (the group's 64-bit id as a text; clan 9 of data/online/seed.txt). docs/formats/chatbanlist.md.
ChatModeration =
{
	moderator_group = "103582791429521417",
}
