-- Neutral props.
simvis_attributes = {
    cull_area_scale = 1.2,
}
