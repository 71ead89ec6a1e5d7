-- The mouse cursors: each names its picture, UI/cursor/<TGAName>.tga (48 x 48, painted by
-- texmake from data/texmake/cursors.lua), and the hot spot in pixels from its top left.
cursorlist = {
    { TGAName = "ui-noninteractive", XHotspot = 24, YHotspot = 24 },
    { TGAName = "ui-interactive", XHotspot = 24, YHotspot = 24 },
    { TGAName = "ui-attack", XHotspot = 24, YHotspot = 24 },
    { TGAName = "ui-move", XHotspot = 24, YHotspot = 40 },
    -- The world's cursors, chosen by the in-game UI over the map.
    { TGAName = "crsr", XHotspot = 5, YHotspot = 5 },
    { TGAName = "crsr_atk", XHotspot = 24, YHotspot = 24 },
    { TGAName = "atk_melee", XHotspot = 24, YHotspot = 24 },
    { TGAName = "mv_dsbld", XHotspot = 24, YHotspot = 24 },
    { TGAName = "cptr_pnt", XHotspot = 24, YHotspot = 40 },
    { TGAName = "cptr_pnt_dsbld", XHotspot = 24, YHotspot = 40 },
    { TGAName = "modal_build", XHotspot = 24, YHotspot = 24 },
    { TGAName = "crsr_lc", XHotspot = 24, YHotspot = 24 },
    { TGAName = "crsr_hc", XHotspot = 24, YHotspot = 24 },
    { TGAName = "grsn", XHotspot = 24, YHotspot = 24 },
    { TGAName = "grsn_dsbld", XHotspot = 24, YHotspot = 24 },
    { TGAName = "ablty", XHotspot = 24, YHotspot = 24 },
    { TGAName = "pickup", XHotspot = 24, YHotspot = 33 },
    { TGAName = "jumbo", XHotspot = 24, YHotspot = 36 },
}
