Announcements = { { dateLocID = 1, titleLocID = 2, bodyLocID = 3, imageFilename = "a" },
  "text", { dateLocID = -1 }, { imageFilename = 5 } }
