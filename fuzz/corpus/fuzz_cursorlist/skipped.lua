cursorlist = { {TGAName='a', XHotspot=1}, 'b', {TGAName=[[../up]], XHotspot=1, YHotspot=2}, {TGAName='ok', XHotspot=-3, YHotspot=2.5} }
