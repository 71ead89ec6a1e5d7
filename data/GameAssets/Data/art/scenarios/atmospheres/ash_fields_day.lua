-- The atmosphere of Ash Fields by day: a sun in the south-south-west half-way up, blue-grey fog
-- from 50 to 300 metres, a sky-blue ambient light, a light west wind and a 4 x 4 light grid
-- over the map (256 x 256 metres about its centre) going from red in the west to blue in the
-- east. Made into ash_fields_day.atmosphere by tools/atmosmake (docs/formats/atmosphere.md).

Atmosphere =
{
    sun = { heading = 30, pitch = 50, colour = 0xFFFFF2DC, intensity = 1.1, shadowIntensity = 0.65 },
    soldierLight = { heading = 30, pitch = 50, colour = 0xFFFFFFFF, intensity = 0.8, ambientFactor = 1 },
    ambient =
    {
        scale = 1,
        -- Nine (r, g, b) coefficients: a constant term and a sky above brighter than the ground.
        coefficients =
        {
            0.55, 0.58, 0.65,
            0.00, 0.00, 0.00,
            0.12, 0.13, 0.16,
            0.00, 0.00, 0.00,
            0.00, 0.00, 0.00,
            0.00, 0.00, 0.00,
            0.02, 0.02, 0.03,
            0.00, 0.00, 0.00,
            0.00, 0.00, 0.00,
        },
        lights = { { name = "sky fill", colour = 0xFFB0C4DE, heading = 3.14159, pitch = 0.8 } },
    },
    fog =
    {
        start = 50, stop = 300, layerDepth = 10, contrast = 1, skyBlendHeight = 500, baseHeight = 0,
        colours =
        {
            { position = 0.0, colour = 0xFF8C98A8 },
            { position = 0.5, colour = 0xFF7A889C },
            { position = 1.0, colour = 0xFF687890 },
        },
    },
    exposure = { low = 0, high = 1 },
    sky = { model = "art/sky/test_sky", rotation = 0, scale = 1, heightFactor = 0 },
    wind = { heading = 270, secondHeading = 260, pitch = 0, strength = 2, secondStrength = 1 },
    effectLight = { multiplier = 1, addition = 0.1, desaturation = 0 },
    weather = { type = "neutral" },
    lightGrid =
    {
        bounds = { -128, 128, -128, 128 },
        columns = 4,
        rows = 4,
        -- Row by row from the south (z = -128); each cell's constant (r, g, b) term.
        cells =
        {
            1.0, 0.2, 0.2,   0.7, 0.2, 0.5,   0.5, 0.2, 0.7,   0.2, 0.2, 1.0,
            1.0, 0.2, 0.2,   0.7, 0.2, 0.5,   0.5, 0.2, 0.7,   0.2, 0.2, 1.0,
            1.0, 0.2, 0.2,   0.7, 0.2, 0.5,   0.5, 0.2, 0.7,   0.2, 0.2, 1.0,
            1.0, 0.2, 0.2,   0.7, 0.2, 0.5,   0.5, 0.2, 0.7,   0.2, 0.2, 1.0,
        },
        lightMap = { width = 16, height = 16 },
    },
}
