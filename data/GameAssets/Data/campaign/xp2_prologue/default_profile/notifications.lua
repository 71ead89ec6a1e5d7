-- The notices waiting for the player when the War Room first opens.

notifications = {
	{ loc_id = 7200120, icon = "campaign/notifications/march_begins" },
}
