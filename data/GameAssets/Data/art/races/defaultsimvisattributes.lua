-- The units and buildings of both races: a larger culling area.
simvis_attributes = {
    cull_area_scale = 1.5,
}
