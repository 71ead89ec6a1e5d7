Announcements = { { titleLocID = tonumber("7") } }
