-- What the loading screen shows of Ember Crossing.
icon = {
	"loading/icon_fords",
	"loading/icon_supply",
}
title = 9200101
description_text_array = {
	9200102,
	"$9200103",
}
