icon = 5
title = {}
description_text_array = "not a table"
