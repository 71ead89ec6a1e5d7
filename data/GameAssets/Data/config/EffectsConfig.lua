-- Effect level-of-detail settings, one record per "EffectsDensity" level.
--   nearDist, farDist: effects nearer than nearDist are made at the high level of detail,
--                      nearer than farDist at medium, farther at low
--   renderLimit:       effects drawn last frame above which new ones drop one level
--   objLimit:          live effects above which new ones drop one level (also sizes the pool)
--   maxLOD:            the highest level made: none, low, medium, lowmedium, high, lowhigh,
--                      mediumhigh (anything else allows all)
FXLODSettings =
{
    { settingName = "low",    nearDist = 30, farDist = 70,  renderLimit = 250,  objLimit = 1500, maxLOD = "medium" },
    { settingName = "medium", nearDist = 40, farDist = 90,  renderLimit = 600,  objLimit = 3000, maxLOD = "high" },
    { settingName = "high",   nearDist = 46, farDist = 110, renderLimit = 1200, objLimit = 5000, maxLOD = "high" },
    { settingName = "ultra",  nearDist = 60, farDist = 140, renderLimit = 2400, objLimit = 8000, maxLOD = "high" },
}
