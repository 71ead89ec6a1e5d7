-- The mouse cursors: each names its picture, UI/cursor/<TGAName>.tga (48 x 48, painted by
-- texmake from data/texmake/cursors.lua), and the hot spot in pixels from its top left.
cursorlist = {
    { TGAName = "ui-noninteractive", XHotspot = 24, YHotspot = 24 },
    { TGAName = "ui-interactive", XHotspot = 24, YHotspot = 24 },
    { TGAName = "ui-attack", XHotspot = 24, YHotspot = 24 },
    { TGAName = "ui-move", XHotspot = 24, YHotspot = 40 },
}
