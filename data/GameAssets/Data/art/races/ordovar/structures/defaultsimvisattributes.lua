-- Buildings: culled late, picked by their boxes.
simvis_attributes = {
    cull_area_scale = 2,
    dont_use_precise_intersect_on_mouse_over = 1,
}
