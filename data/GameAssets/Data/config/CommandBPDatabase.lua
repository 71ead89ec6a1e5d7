-- The command blueprints: every command an action may name, with its parameters and their
-- defaults, in a fixed order. Read as data by the command blueprint database; the list is
-- walked in order (1..n). A parameter default beginning with "%" binds the argument to a
-- variable of the running context.

-- The parameters of the three effect commands ("fx_attach", "fx_inherit", "fx_orphan"), which
-- take the same ones: a fresh list for each.
local function effect_parameters()
    return {
        { name = "fx", default = "" },
        { name = "position", default = "self", values = { "self", "other", "intersect_self", "intersect_other", "between" } },
        { name = "orientation", default = "self", values = { "self", "other", "toward_self", "toward_other", "forward", "backward", "up", "down", "left", "right", "up_local", "down_local", "left_local", "right_local" } },
        { name = "length", default = "1" },
        { name = "scale", default = "1" },
        { name = "self_marker", default = "" },
        { name = "other", default = "" },
        { name = "other_marker", default = "" },
        { name = "spawn_offscreen", default = "false" },
        { name = "stop_with_marker", default = "false" },
        { name = "reflection_off", default = "false" },
    }
end

CommandBPDatabase = {
    {
        name = "animator_attach", help = "Welds the visual onto a marker of a target.",
        parameters = {
            { name = "self_marker", default = "" },
            { name = "target", default = "" },
            { name = "target_marker", default = "" },
        },
    },
    { name = "animator_detach", help = "Ends a weld.", parameters = {} },
    { name = "animator_set_orphan_on_death", help = "Leaves the visual behind when its entity dies.", parameters = {} },
    {
        name = "animator_interpolatefrom", help = "Moves the visual from a marker of a target over a time.",
        parameters = {
            { name = "duration", default = "0.5" },
            { name = "self_marker", default = "" },
            { name = "target", default = "" },
            { name = "target_marker", default = "" },
            { name = "interpolate_type", default = "lerp" },
        },
    },
    {
        name = "animator_forceupdate", help = "Updates the visual even out of view.",
        parameters = {
            { name = "enable", default = "true" },
        },
    },
    {
        name = "animator_highlight", help = "Highlights the visual in a colour.",
        parameters = {
            { name = "enable", default = "on" },
            { name = "diffuse R", default = "1" },
            { name = "diffuse G", default = "1" },
            { name = "diffuse B", default = "1" },
            { name = "specular R", default = "0" },
            { name = "specular G", default = "0" },
            { name = "specular B", default = "0" },
        },
    },
    {
        name = "animator_camouflage", help = "Draws the visual with the terrain tile technique.",
        parameters = {
            { name = "enable", default = "true" },
        },
    },
    {
        name = "animator_attachment", help = "Attaches or detaches the ABP of a name.",
        parameters = {
            { name = "enable", default = "true" },
            { name = "attachment_name", default = "" },
        },
    },
    {
        name = "animator_bind_material_param_to_bone", help = "Drives a material parameter from a bone.",
        parameters = {
            { name = "materialName", default = "" },
            { name = "paramName", default = "" },
            { name = "boneName", default = "" },
            { name = "boneComponent", default = "x" },
            { name = "multiplier", default = "1" },
        },
    },
    {
        name = "animator_bind_material_param_to_time", help = "Drives a material parameter over a time.",
        parameters = {
            { name = "materialName", default = "" },
            { name = "paramName", default = "" },
            { name = "duration", default = "1" },
            { name = "animated_type", default = "linear_down" },
            { name = "multiplier", default = "1" },
        },
    },
    {
        name = "animator_object_scar", help = "Marks the visual with a scar.",
        parameters = {
            { name = "Scar Mask Name", default = "" },
            { name = "Scar Size", default = "1" },
        },
    },
    {
        name = "trigger_object_scar", help = "Plays the object-scar action of a munition.",
        parameters = {
            { name = "weapon_munition", default = "" },
        },
    },
    {
        name = "action_call", help = "Starts an action with the instance's transform.",
        parameters = {
            { name = "ActionName", default = "" },
        },
    },
    {
        name = "action_call_no_action_transform", help = "Starts an action without a transform.",
        parameters = {
            { name = "ActionName", default = "" },
        },
    },
    {
        name = "action_call_repeat", help = "Starts an action again every interval.",
        parameters = {
            { name = "ActionName", default = "" },
            { name = "Interval", default = "1" },
        },
    },
    {
        name = "attachment_replace_animator", help = "Replaces the visual's attachments by an ABP.",
        parameters = {
            { name = "attachment_name", default = "" },
        },
    },
    {
        name = "animator_scale", help = "Scales the visual.",
        parameters = {
            { name = "scale", default = "1" },
        },
    },
    { name = "set_translucent", help = "Draws the visual translucent.", parameters = {} },
    {
        name = "triggerevent", help = "Triggers an event.",
        parameters = {
            { name = "Event", default = "" },
        },
    },
    {
        name = "setstate", help = "Sets a state.",
        parameters = {
            { name = "StateMachine", default = "" },
            { name = "State", default = "" },
        },
    },
    {
        name = "setvariable", help = "Sets a variable.",
        parameters = {
            { name = "Variable", default = "" },
            { name = "Value", default = "0" },
        },
    },
    {
        name = "setrandomvariable", help = "Sets a variable to a random value in a range.",
        parameters = {
            { name = "Variable", default = "" },
            { name = "Min", default = "0" },
            { name = "Max", default = "1" },
        },
    },
    {
        name = "addtovariable", help = "Adds to a variable.",
        parameters = {
            { name = "Variable", default = "" },
            { name = "Value", default = "0" },
        },
    },
    {
        name = "trigger_bodyfall", help = "Plays the body-fall action of the terrain under the unit.",
        parameters = {
            { name = "unit_type", default = "" },
        },
    },
    {
        name = "trigger_footfall", help = "Plays the foot-fall action of the terrain under the unit.",
        parameters = {
            { name = "unit_type", default = "" },
        },
    },
    { name = "trigger_melee_swing", help = "Plays the melee-swing action.", parameters = {} },
    {
        name = "trigger_weapon_hit", help = "Plays the hit action of a munition on a material.",
        parameters = {
            { name = "weapon_munition", default = "" },
            { name = "target_material", default = "" },
        },
    },
    {
        name = "trigger_havokcollision", help = "Plays the collision action of two materials.",
        parameters = {
            { name = "impact_impulse", default = "0" },
            { name = "contact_mass", default = "0" },
            { name = "terrain_material", default = "" },
            { name = "object_material", default = "" },
        },
    },
    {
        name = "trigger_havokscrape", help = "Plays the scrape action of two materials.",
        parameters = {
            { name = "scrape_velocity", default = "0" },
            { name = "contact_mass", default = "0" },
            { name = "terrain_material", default = "" },
            { name = "object_material", default = "" },
        },
    },
    { name = "physics_ragdoll_and_orphan", help = "Turns the visual into an orphaned ragdoll.", parameters = {} },
    {
        name = "physics_rig_transition", help = "Moves to a physics rig.",
        parameters = {
            { name = "rigName", default = "" },
        },
    },
    {
        name = "physics_rig_add", help = "Adds a physics rig.",
        parameters = {
            { name = "rigName", default = "" },
        },
    },
    {
        name = "physics_rig_subtract", help = "Removes a physics rig.",
        parameters = {
            { name = "rigName", default = "" },
        },
    },
    {
        name = "physics_rigentity_set_motion_type", help = "Sets the motion type of rig entities.",
        parameters = {
            { name = "entityName1", default = "" },
            { name = "entityName2", default = "" },
            { name = "entityName3", default = "" },
            { name = "entityName4", default = "" },
            { name = "entityName5", default = "" },
            { name = "motionType", default = "" },
        },
    },
    {
        name = "physics_sphere_explosion", help = "Pushes objects away from a point.",
        parameters = {
            { name = "center", default = "0 0 0" },
            { name = "radius", default = "1" },
            { name = "innerMagnitude", default = "1" },
            { name = "outerMagnitude", default = "0" },
        },
    },
    {
        name = "physics_sphere_explosion_marker", help = "Pushes objects away from a marker.",
        parameters = {
            { name = "centerMarker", default = "" },
            { name = "radius", default = "1" },
            { name = "innerMagnitude", default = "1" },
            { name = "outerMagnitude", default = "0" },
        },
    },
    {
        name = "physics_cube_explosion_marker", help = "Pushes objects in a box between two markers.",
        parameters = {
            { name = "fromMarker", default = "" },
            { name = "toMarker", default = "" },
            { name = "impulseFromX", default = "0" },
            { name = "impulseFromY", default = "0" },
            { name = "impulseFromZ", default = "0" },
            { name = "impulseToX", default = "0" },
            { name = "impulseToY", default = "0" },
            { name = "impulseToZ", default = "0" },
        },
    },
    { name = "physics_ragdoll_begin", help = "Starts the ragdoll.", parameters = {} },
    { name = "physics_ragdoll_end", help = "Ends the ragdoll.", parameters = {} },
    {
        name = "physics_ragdoll_recovering_throw_begin", help = "Starts a recovering throw.",
        parameters = {
            { name = "poweredStartTime", default = "0" },
            { name = "ragdollEndTime", default = "0" },
        },
    },
    {
        name = "physics_orphan_to_animator_and_transition_to_rig", help = "Orphans an animator and moves to a rig.",
        parameters = {
            { name = "PhysicsOrphanAnimator", default = "" },
            { name = "PhysicsRig", default = "" },
        },
    },
    {
        name = "vehiclephysics_recoil", help = "Kicks the vehicle back from a marker.",
        parameters = {
            { name = "marker", default = "" },
            { name = "strength", default = "1" },
        },
    },
    {
        name = "vehiclephysics_set_accel_factor", help = "Sets the vehicle's acceleration factor.",
        parameters = {
            { name = "acceleration_factor", default = "1" },
        },
    },
    {
        name = "set_unit_occlusion", help = "Sets how the unit shows behind others.",
        parameters = {
            { name = "mode", default = "" },
        },
    },
    { name = "remove_unit_occlusion", help = "Ends the unit occlusion setting.", parameters = {} },
    {
        name = "set_team_colour", help = "Sets the team colours.",
        parameters = {
            { name = "primary_colour", default = "" },
            { name = "primary_specular_gloss", default = "" },
            { name = "secondary_colour", default = "" },
            { name = "secondary_specular_gloss", default = "" },
            { name = "tint_colour", default = "" },
            { name = "tint_specular_gloss", default = "" },
            { name = "extra_colour", default = "" },
            { name = "extra_specular_gloss", default = "" },
            { name = "badge", default = "" },
            { name = "pattern", default = "" },
        },
    },
    {
        name = "fx_attach", help = "Plays an effect that follows a marker.",
        parameters = effect_parameters(),
    },
    {
        name = "fx_inherit", help = "Plays an effect that keeps the visual's motion.",
        parameters = effect_parameters(),
    },
    {
        name = "fx_orphan", help = "Plays an effect left where it starts.",
        parameters = effect_parameters(),
    },
    {
        name = "marker_remember", help = "Remembers or forgets a marker.",
        parameters = {
            { name = "remember", default = "true" },
            { name = "marker", default = "" },
        },
    },
    {
        name = "sound_attach", help = "Plays a sound at a marker.",
        parameters = {
            { name = "patch", default = "" },
            { name = "marker", default = "" },
        },
    },
    { name = "splat_attach_fixed_pos", help = "Places a splat at the visual's position.", parameters = {} },
    { name = "splat_orphan", help = "Leaves a splat behind.", parameters = {} },
}
