-- Projectiles: small, fast and without a shadow.
simvis_attributes = {
    cull_area_scale = 0.5,
    skip_shadow = 1,
    latent_update_disable = 1,
}
