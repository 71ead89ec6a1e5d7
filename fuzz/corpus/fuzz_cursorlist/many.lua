local t = {} for i = 1, 300 do t[i] = { TGAName = 'c' .. i, XHotspot = i, YHotspot = -i } end cursorlist = t
