-- Defaults of every animator blueprint below art.
simvis_attributes = {
    cull_area_scale = 1,
}
