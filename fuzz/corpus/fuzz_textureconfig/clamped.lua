MipLevels_NumConfig = 2
MipLevels = { { directory = "Art/Units", maxDropLevels = { { 20, -3 }, { "x" }, 5 } }, { maxDropLevels = {} } }
