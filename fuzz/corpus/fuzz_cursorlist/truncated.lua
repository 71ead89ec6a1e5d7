cursorlist = { { TGAName = 'x', XHotspot = 1, YHotspot = 
