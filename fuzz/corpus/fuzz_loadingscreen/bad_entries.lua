icon = { "a", 7, {}, "b", "c", "d" }
title = "$9200101"
description_text_array = { 9200102, true, "plain", 1.5 }
