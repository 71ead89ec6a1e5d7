-- The news screen's local announcements, newest first: per entry the string ids of its date,
-- title and body (data/GameAssets/Locale/<language>/afl2.txt) and the name of its picture
-- under "data:UI\textures\". Read as data: only tables, strings and numbers. NewsVersion goes up
-- with each change of the local news, which flashes the news button once.
NewsVersion = 3
Announcements = {
  { dateLocID = 7420001, titleLocID = 7420002, bodyLocID = 7420003,
    imageFilename = "generic/fe/news/ash_season" },
  { dateLocID = 7420004, titleLocID = 7420005, bodyLocID = 7420006,
    imageFilename = "generic/fe/news/field_manual" },
}
