-- The shaders of the renderer: each names its script, its techniques (program files in this
-- folder and the draw state) and its variables. Format: docs/formats/shaders.md.

-- The techniques and variables of the pictures drawn over the frame or into a texture without
-- depth: the program "textured" times the vertex colour, alpha blended; `stencil`, when given,
-- draws only where the units wrote that stencil value.
local function screen_overlay(stencil)
    return {
        {
            name = "default", vertex = "textured.vert", fragment = "textured.frag",
            depth_test = false, depth_write = false, cull = "none", blend = "alpha",
            stencil = stencil,
        },
    }
end
local screen_overlay_variables = {
    { name = "tex0", type = 9, mode = 1 },
}

-- The technique and the variables of the ground blend (docs/formats/shaders.md gives it),
-- shared by the ground and the objects that stand on it.
local ground_blend = {
    techniques = {
        {
            name = "default", vertex = "terrain_tile.vert", fragment = "terrain_tile.frag",
            cull = "none",
        },
    },
    variables = {
        { name = "World", type = 8,
          default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
        { name = "layerTexture0", type = 9 },
        { name = "layerTexture1", type = 9 },
        { name = "layerTexture2", type = 9 },
        { name = "layerTexture3", type = 9 },
        { name = "layerTexture4", type = 9 },
        { name = "layerTexture5", type = 9 },
        { name = "layerTexture6", type = 9 },
        { name = "layerTexture7", type = 9 },
        { name = "maskTexture0", type = 9 },
        { name = "maskTexture1", type = 9 },
        { name = "mask0Select", type = 5, count = 8 },
        { name = "mask1Select", type = 5, count = 8 },
        { name = "numActiveLayers", type = 0 },
        { name = "layerActive", type = 0, count = 8 },
        { name = "terrainQuality", type = 0, default = 2 },
    },
}

-- The effect shaders of the batch renderer: one script (fxshader.vert, fxshader.frag) in
-- technique variants, each a set of its defines (fxcommon.glsl). A technique is named
-- "default" followed by "_lit", "_nodepth", "_uwrap" and the quality word ("_low", "_med",
-- "_high", "_ultra") of the variant bits it has, in that order; "nodepth" draws without the
-- depth test. All draw both faces without writing depth; "debug" draws flat at the debug
-- opacity. `blend` is the shader's blend; `defines` names the shader's own defines.
local function effect_techniques(blend, defines)
    local techniques = {}
    local function add(name, extra, depth_test)
        local all = defines
        if extra ~= "" then
            all = (all ~= "" and (all .. " ") or "") .. extra
        end
        techniques[#techniques + 1] = {
            name = name, vertex = "fxshader.vert", fragment = "fxshader.frag",
            depth_test = depth_test, depth_write = false, cull = "none", blend = blend,
            defines = all ~= "" and all or nil,
        }
    end
    local qualities = { "", "_low", "_med", "_high", "_ultra" }
    for _, quality in ipairs(qualities) do
        add("default" .. quality, "", true)
        add("default_lit" .. quality, "FX_LIT", true)
        add("default_nodepth" .. quality, "", false)
        add("default_lit_nodepth" .. quality, "FX_LIT", false)
    end
    add("default_uwrap", "FX_UWRAP", true)
    add("default_lit_uwrap", "FX_LIT FX_UWRAP", true)
    add("default_nodepth_uwrap", "FX_UWRAP", false)
    add("default_lit_nodepth_uwrap", "FX_LIT FX_UWRAP", false)
    add("debug", "FX_DEBUG", false)
    return techniques
end
local effect_variables = {
    { name = "tex0", type = 9, mode = 1 },
}
local function effect_shader(name, blend, defines)
    return {
        name = name,
        techniques = effect_techniques(blend, defines or ""),
        variables = effect_variables,
    }
end

-- The techniques of the mesh effects' models: "default", "default_lit", "default_nodepth" and
-- "default_lit_nodepth" (the batch renderer's names of those variant bits).
local function mesh_effect_techniques()
    local techniques = {}
    for _, lit in ipairs({ false, true }) do
        for _, depth in ipairs({ true, false }) do
            techniques[#techniques + 1] = {
                name = "default" .. (lit and "_lit" or "") .. (depth and "" or "_nodepth"),
                vertex = "fxmesh.vert", fragment = "fxmesh.frag",
                depth_test = depth, depth_write = false, blend = "alpha",
                defines = lit and "FX_LIT" or nil,
            }
        end
    end
    return techniques
end

shaders = {
    {
        -- Untextured geometry: position and vertex colour.
        name = "rendersimple_notex",
        techniques = {
            { name = "default", vertex = "colour.vert", fragment = "colour.frag" },
        },
    },
    {
        -- Textured geometry: the texture "tex0" modulated by the vertex colour.
        name = "rendersimple",
        techniques = {
            { name = "default", vertex = "textured.vert", fragment = "textured.frag" },
            {
                name = "nodepth_nocull", vertex = "textured.vert", fragment = "textured.frag",
                depth_test = false, depth_write = false, cull = "none",
            },
        },
        variables = {
            { name = "tex0", type = 9, mode = 1 },
        },
    },
    {
        -- Screen-space drawing (the device's immediate draws): textured, alpha blended, neither
        -- depth nor culling. The debug drawing's techniques: "nodepth" and "wireframe_nodepth"
        -- over everything, "wireframe" (meshes) tested against the depth of the scene.
        name = "ui",
        techniques = {
            {
                name = "default", vertex = "textured.vert", fragment = "textured.frag",
                depth_test = false, depth_write = false, cull = "none", blend = "alpha",
            },
            {
                name = "nodepth", vertex = "textured.vert", fragment = "textured.frag",
                depth_test = false, depth_write = false, cull = "none", blend = "alpha",
            },
            {
                name = "wireframe", vertex = "textured.vert", fragment = "textured.frag",
                depth_write = false, cull = "none", blend = "alpha",
            },
            {
                name = "wireframe_nodepth", vertex = "textured.vert", fragment = "textured.frag",
                depth_test = false, depth_write = false, cull = "none", blend = "alpha",
            },
            {
                -- The lens flares' occlusion shape: tested against the scene's depth, writing
                -- neither colour nor depth, so that only its query sees it.
                name = "occQuery", vertex = "textured.vert", fragment = "textured.frag",
                depth_write = false, colour_write = false, cull = "none",
            },
        },
        variables = {
            { name = "tex0", type = 9, mode = 1 },
        },
    },
    {
        -- Text (the font renderer): the vertex colour with the glyph coverage of one channel of
        -- the page texture "tex0" ("channelSelect" picks it) as alpha; alpha blended, neither
        -- depth nor culling.
        name = "font",
        techniques = {
            {
                name = "default", vertex = "textured.vert", fragment = "font.frag",
                depth_test = false, depth_write = false, cull = "none", blend = "alpha",
            },
        },
        variables = {
            { name = "tex0", type = 9, mode = 1 },
            { name = "channelSelect", type = 5, mode = 1 },
        },
    },
    {
        -- The Flash UI's colour transform: the texture "tex0" times the vertex colour and the
        -- multipliers "colourMul", plus the offsets "colourAdd" (0 .. 1 a channel), clamped;
        -- alpha blended, neither depth nor culling.
        name = "uicxform",
        techniques = {
            {
                name = "default", vertex = "textured.vert", fragment = "uicxform.frag",
                depth_test = false, depth_write = false, cull = "none", blend = "alpha",
            },
        },
        variables = {
            { name = "tex0", type = 9, mode = 1 },
            { name = "colourMul", type = 5, mode = 1, default = { 1, 1, 1, 1 } },
            { name = "colourAdd", type = 5, mode = 1 },
        },
    },
    {
        -- Models (units, props): "diffuseTex" (white without a texture) times "diffuseColour",
        -- lit by the object lighting; skinned by the palette, placed by "World".
        name = "afl2_unit",
        techniques = {
            { name = "default", vertex = "unit.vert", fragment = "unit.frag" },
        },
        variables = {
            { name = "World", type = 8, mode = 1,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
            { name = "diffuseTex", type = 9 },
            { name = "diffuseColour", type = 5, default = { 1, 1, 1, 1 } },
        },
    },
    {
        -- The sky dome of an atmosphere: placed as the models are, its colour from
        -- "diffuseTex" times "diffuseColour" without light, fading into the fog colour below
        -- "fogSkyBlendHeight". Seen from inside.
        name = "afl2_sky",
        techniques = {
            { name = "default", vertex = "unit.vert", fragment = "sky.frag" },
        },
        variables = {
            { name = "World", type = 8, mode = 1,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
            { name = "diffuseTex", type = 9 },
            { name = "diffuseColour", type = 5, default = { 1, 1, 1, 1 } },
        },
    },
    {
        -- Wargear carried by units: drawn as the models are.
        name = "afl2_wargear",
        techniques = {
            { name = "default", vertex = "unit.vert", fragment = "unit.frag" },
        },
        variables = {
            { name = "World", type = 8, mode = 1,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
            { name = "diffuseTex", type = 9 },
            { name = "diffuseColour", type = 5, default = { 1, 1, 1, 1 } },
        },
    },
    {
        -- See-through models: as "afl2_unit", alpha blended, without depth writes.
        name = "afl2_unit_alpha",
        techniques = {
            {
                name = "default", vertex = "unit.vert", fragment = "unit.frag",
                depth_write = false, blend = "alpha",
            },
        },
        variables = {
            { name = "World", type = 8, mode = 1,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
            { name = "diffuseTex", type = 9 },
            { name = "diffuseColour", type = 5, default = { 1, 1, 1, 1 } },
        },
    },
    {
        -- Mesh effects (the effect batch renderer's models): "diffuseTex" x "diffuseColour" x the
        -- effect's "colour", alpha blended without depth writes, back faces culled. The
        -- techniques are the batch renderer's variants of the bits "lit" (FX_LIT: the object
        -- lighting while "useLighting" is set) and "nodepth" (no depth test).
        name = "fxmesh",
        techniques = mesh_effect_techniques(),
        variables = {
            { name = "World", type = 8, mode = 1,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
            { name = "colour", type = 5, mode = 1, default = { 1, 1, 1, 1 } },
            { name = "useLighting", type = 10, mode = 1 },
            { name = "useDepthTest", type = 10, mode = 1 },
            { name = "diffuseTex", type = 9 },
            { name = "diffuseColour", type = 5, default = { 1, 1, 1, 1 } },
        },
    },
    {
        -- The shadow pass of models: depth only, skinned and placed as they are drawn.
        name = "shadow",
        techniques = {
            {
                name = "default", vertex = "unit.vert", fragment = "depth.frag",
                colour_write = false,
            },
        },
        variables = {
            { name = "World", type = 8, mode = 1,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
        },
    },
    {
        -- The depth pre-pass of models: depth only, skinned and placed as they are drawn.
        name = "depthprepass",
        techniques = {
            {
                name = "default", vertex = "unit.vert", fragment = "depth.frag",
                colour_write = false,
            },
        },
        variables = {
            { name = "World", type = 8, mode = 1,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
        },
    },
    {
        -- The ground of terrain chunk meshes: up to eight layer textures weighed by the channels
        -- of two masks, lit by the object lighting. docs/formats/shaders.md gives the blend.
        name = "terrain_tileongeometry",
        techniques = ground_blend.techniques,
        variables = ground_blend.variables,
    },
    {
        -- Strips laid on the ground: the diffuse texture of the strip's pack page tinted by the
        -- vertex colour, lit as the ground, alpha blended over it without depth writes. The
        -- specular and normal textures, the lightmap matrix and the mirror signs are set by
        -- every strip mesh; this program draws with the diffuse texture and the ground normal.
        name = "terrain_stripongeometry",
        techniques = {
            {
                name = "default", vertex = "terrain_strip.vert", fragment = "terrain_strip.frag",
                depth_write = false, cull = "none", blend = "alpha",
            },
        },
        variables = {
            { name = "diffuseTexture", type = 9 },
            { name = "specularTexture", type = 9 },
            { name = "normalTexture", type = 9 },
            { name = "lightmapUVMatrix", type = 8,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
            { name = "stripMirror", type = 3, default = { 1, 1 } },
        },
    },
    {
        -- Objects standing on the ground, blended from the ground's layers as the ground is.
        name = "afl2_terrain_tile_object",
        techniques = ground_blend.techniques,
        variables = ground_blend.variables,
    },
    {
        -- Splats laid on the ground: up to 30 a draw, each placed by its own texture matrix in
        -- the splat pack page, tinted, lit like the ground and alpha blended over it (drawn on
        -- the ground's own depth). docs/formats/shaders.md gives the variables.
        name = "terrain_splatongeometry",
        techniques = {
            {
                name = "default", vertex = "terrain_splat.vert", fragment = "terrain_splat.frag",
                depth_write = false, cull = "none", blend = "alpha",
            },
        },
        variables = {
            { name = "diffuseTexture", type = 9 },
            { name = "specularTexture", type = 9 },
            { name = "normalTexture", type = 9 },
            { name = "textureSize", type = 3, default = { 1, 1 } },
            { name = "splatColour", type = 5, count = 30 },
            { name = "splatUVRect", type = 5, count = 30 },
            { name = "splatCenterPos_UDir", type = 5, count = 30 },
            { name = "splatXY2UV", type = 5, count = 30 },
            { name = "lightmapUVMatrix", type = 8,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
        },
    },
    {
        -- Terrain chunk meshes drawn for their depth only.
        name = "terrainDepthOnly",
        techniques = {
            {
                name = "default", vertex = "terrain_depth.vert", fragment = "depth.frag",
                colour_write = false, cull = "none",
            },
        },
        variables = {
            { name = "World", type = 8,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
        },
    },
    {
        -- Terrain water: the colour-wind texture scrolled by the wind, the normal map, the
        -- reflection target when the reflection mode is on; alpha blended, no depth writes.
        name = "terrainwater",
        techniques = {
            {
                name = "default", vertex = "terrain_water.vert", fragment = "terrain_water.frag",
                depth_write = false, cull = "none", blend = "alpha",
            },
        },
        variables = {
            { name = "World", type = 8,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
            { name = "WaterReflectionMode", type = 10 },
            { name = "WaterAspectRatio", type = 3, default = { 1, 1 } },
            { name = "WaterColourWindScale", type = 3, default = { 1, 1 } },
            { name = "WaterReflectionTexture", type = 9 },
            { name = "WaterReflection_NormalMap", type = 9 },
            { name = "WaterReflection_ColourWindTexture", type = 9 },
            { name = "WaterReflection_FoamMap", type = 9 },
            { name = "WaterReflection_SurfaceOffset", type = 5 },
            { name = "WaterReflection_WindDirection", type = 3 },
            { name = "WaterReflection_SurfaceBumpiness", type = 1, default = 3 },
            { name = "WaterReflection_ScreenScaleOffset", type = 5, default = { 1, 1, 0, 0 } },
        },
    },
    {
        -- Grass tufts over the ground: blades from the grass page texture, cut out by its
        -- alpha, lit from above; "depthonly" writes their depth alone.
        name = "terraingrass",
        techniques = {
            {
                name = "default", vertex = "terrain_grass.vert", fragment = "terrain_grass.frag",
                cull = "none",
            },
            {
                name = "depthonly", vertex = "terrain_grass.vert", fragment = "terrain_grass.frag",
                cull = "none", colour_write = false,
            },
        },
        variables = {
            { name = "diffuseTexture", type = 9 },
            { name = "normalMapUVMatrix", type = 8,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
        },
    },
    {
        -- The terrain overlay: a chunk's tile texture over the ground, alpha blended, on the
        -- ground's depth without writing it.
        name = "terrainoverlay",
        techniques = {
            {
                name = "default", vertex = "terrain_overlay.vert", fragment = "terrain_overlay.frag",
                depth_write = false, cull = "none", blend = "alpha",
            },
        },
        variables = {
            { name = "diffuseTexture", type = 9 },
            { name = "diffuseOffsetScale", type = 5, default = { 0, 0, 1, 1 } },
            { name = "world", type = 8,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
        },
    },
    {
        -- Models drawn flat in "diffuseColour", unlit: the world view's minimal drawing.
        name = "minimal",
        techniques = {
            { name = "default", vertex = "unit.vert", fragment = "minimal.frag" },
        },
        variables = {
            { name = "World", type = 8, mode = 1,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
            { name = "diffuseColour", type = 5, default = { 1, 1, 1, 1 } },
        },
    },
    {
        -- Screen pictures (the overlays' fades and cards): position, colour and one texture
        -- coordinate, "tex0" times the vertex colour, over everything, alpha blended.
        name = "nodepth",
        techniques = screen_overlay(nil),
        variables = screen_overlay_variables,
    },
    {
        -- The stencil colour pass of own units: a full-screen fan of the checker
        -- texture "tex0" times the vertex colour, drawn only where units wrote stencil 1.
        name = "stencil_colour_self",
        techniques = screen_overlay(1),
        variables = screen_overlay_variables,
    },
    {
        -- The stencil colour pass of allied units: a full-screen fan of the checker
        -- texture "tex0" times the vertex colour, drawn only where units wrote stencil 2.
        name = "stencil_colour_ally",
        techniques = screen_overlay(2),
        variables = screen_overlay_variables,
    },
    {
        -- The stencil colour pass of enemy units: a full-screen fan of the checker
        -- texture "tex0" times the vertex colour, drawn only where units wrote stencil 3.
        name = "stencil_colour_enemy",
        techniques = screen_overlay(3),
        variables = screen_overlay_variables,
    },
    {
        -- The minimap's ground: its picture "tex0" times the vertex colour into the minimap
        -- texture, alpha blended.
        name = "minimap",
        techniques = screen_overlay(nil),
        variables = screen_overlay_variables,
    },
    {
        -- Minimap blips: the blip picture "tex0" times the owner's colour, alpha blended.
        name = "minimap_blip",
        techniques = screen_overlay(nil),
        variables = screen_overlay_variables,
    },
    {
        -- A shadow map on screen (debugging): white where the depth texture "shadowMap" holds
        -- no caster nearer than "shadowmapReference", black where it does.
        name = "shadowmap_debug",
        techniques = {
            {
                name = "default", vertex = "textured.vert", fragment = "shadowmap_debug.frag",
                depth_test = false, depth_write = false, cull = "none", blend = "alpha",
            },
        },
        variables = {
            { name = "shadowMap", type = 9, mode = 1 },
            { name = "shadowmapReference", type = 1, mode = 1, default = 0.999 },
        },
    },
    {
        -- Falling rain: streaks widened from four corners a drop, the rain texture alpha
        -- blended over the scene without writing depth.
        name = "rain",
        techniques = {
            {
                name = "default", vertex = "rain.vert", fragment = "rain.frag",
                depth_write = false, cull = "none", blend = "alpha",
            },
        },
        variables = {
            { name = "diffuseTex", type = 9, mode = 1 },
            { name = "RainParticleOffsets", type = 3, mode = 1, count = 4 },
            { name = "RainParticleUVs", type = 3, mode = 1, count = 4 },
            { name = "RainEmitterVolumeSize", type = 4, mode = 1, default = { 20, 2, 20 } },
            { name = "RainHalfEmitterVolumeSize", type = 4, mode = 1, default = { 10, 1, 10 } },
            { name = "RainTileFractionalPart", type = 3, mode = 1 },
        },
    },
    {
        -- Rain splashes: quads from the splash page, upright or in the surface, faded by their
        -- age, alpha blended without writing depth.
        name = "rainsplashes",
        techniques = {
            {
                name = "default", vertex = "rainsplashes.vert", fragment = "rainsplashes.frag",
                depth_write = false, cull = "none", blend = "alpha",
            },
        },
        variables = {
            { name = "diffuseTex", type = 9, mode = 1 },
        },
    },
    {
        -- The post-processing of the world picture, each technique one full-screen pass drawn
        -- without depth: "brightPass" keeps the bright parts of tex0, "filter_horz" and
        -- "filter_vert" blur tex0 along one axis, "default" adds the blurs tex1 and tex2 to
        -- the picture tex0 (when "blurEnabled") and applies the exposure and desaturation
        -- (copies of the globals of those names). "ScreenSize" is the size of the target.
        name = "pp_hdr",
        techniques = {
            {
                name = "brightPass", vertex = "pp_hdr.vert", fragment = "pp_hdr_bright.frag",
                depth_test = false, depth_write = false, cull = "none",
            },
            {
                name = "filter_horz", vertex = "pp_hdr.vert", fragment = "pp_hdr_filter_horz.frag",
                depth_test = false, depth_write = false, cull = "none",
            },
            {
                name = "filter_vert", vertex = "pp_hdr.vert", fragment = "pp_hdr_filter_vert.frag",
                depth_test = false, depth_write = false, cull = "none",
            },
            {
                name = "default", vertex = "pp_hdr.vert", fragment = "pp_hdr_combine.frag",
                depth_test = false, depth_write = false, cull = "none",
            },
        },
        variables = {
            { name = "ScreenSize", type = 3, mode = 1, default = { 1, 1 } },
            { name = "blurEnabled", type = 10, mode = 1 },
            { name = "exposureEnabled", type = 10, mode = 1 },
            { name = "exposure_control", type = 5, mode = 1, default = { 1, 1, 1, 0 } },
            { name = "desaturation", type = 5, mode = 1, default = { 0, 0, 0, 1 } },
            { name = "tex0", type = 9, mode = 1 },
            { name = "tex1", type = 9, mode = 1 },
            { name = "tex2", type = 9, mode = 1 },
        },
    },
    -- Effects: the packed shaders drawn together through the texture pack's page, and each
    -- blend's own shader.
    effect_shader("fxshader_batched", "premultiplied", "FX_BATCHED"),
    {
        -- The heat-haze pass: squares already projected, over the frame copy "srcTex" bent
        -- by "noiseTex"; drawn opaque without the depth test.
        name = "fxshader_displacement",
        techniques = {
            {
                name = "default", vertex = "fxdisplacement.vert", fragment = "fxdisplacement.frag",
                depth_test = false, depth_write = false, cull = "none", blend = "opaque",
            },
        },
        -- "tex0" is the effect shader's own texture; the pass sets the other three.
        variables = {
            { name = "tex0", type = 9, mode = 1 },
            { name = "srcTex", type = 9, mode = 1 },
            { name = "noiseTex", type = 9, mode = 1 },
            { name = "frameNum", type = 0, mode = 1 },
        },
    },
    effect_shader("fxshader_none", "opaque"),
    effect_shader("fxshader_alpha", "alpha"),
    effect_shader("fxshader_alpha_nofilter", "alpha"),
    effect_shader("fxshader_additive", "additive"),
    effect_shader("fxshader_additive_nofilter", "additive"),
    effect_shader("fxshader_multiply", "multiply", "FX_MULTIPLY"),
}
