#pragma once

// Marks an effect leaves where it hits the ground: a splat (a decal chosen by the terrain
// material under the hit point) and a deformation (a crater of a named shape). The blueprint
// readers of both, the "terrain_hit" block of knock-back and explosion data, and their
// placement at a world transform (orientation rows, then the position row).
//
//   terrain_hit = { radius_min = 1, radius_max = 2, chance_splat_only = 0.5,
//                   deform_decl = { deform_decal_file = "crater_small", rotation = 0,
//                                   random_rotation = true, vertical_scale = 1,
//                                   limited = true, deform_type = "additive",
//                                   cover_type = "tp_open" },
//                   splats = { display_time = -1,       -- seconds; -1 stays
//                              splat_list = { { terrain_material = "material\\mud",
//                                               splat_texture = "splat_mud" },
//                                             { terrain_material = "",   -- the default
//                                               splat_texture = "splat_dirt" } } } }
//
// Names are read whole: a splat texture or material longer than 255 bytes is refused with a
// warning (its entry skipped), never cut to a different name.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"

class AttributesInterface;

struct SplatListEntry
{
    static constexpr size_t kMaxNameLength = 255;
    dca::Key material;  // the key of the material's file name; of "" for the default entry
    std::string texture;
};
// At most one entry per material key.
using SplatList = std::vector<SplatListEntry>;

struct TerrainHitInfo
{
    float radiusMin = 1.0f;
    float radiusMax = 1.0f;
    float chanceSplatOnly = 0.0f;
    int32_t displayTime = -1;  // ticks; -1 for splats that stay
    TerrainDeformDesc deformation;
    SplatList splats;
};

// Loading
// The list "splat_list" of the current node; invalid and duplicate materials are skipped with
// a warning. Textures are handed to the mark service for precaching.
void LoadSplatList(AttributesInterface& attributes, SplatList& list);
// The sub-node `nodeName` into the description (its scale is left as it is); answers the mark
// service's registration (false when there is no service or no name).
bool LoadDeformDesc(const char* nodeName, AttributesInterface& attributes,
                    TerrainDeformDesc& description);
// The sub-node "terrain_hit" (its description from "deform_decl").
void LoadTerrainHitInfo(AttributesInterface& attributes, TerrainHitInfo& info);

// Placement
// The key a material name is listed by: that of its file name (after the last separator).
dca::Key SplatMaterialKey(const std::string& material);
// Appends the Dictionary key of each entry's texture, in list order (for precaching).
void AppendSplatTextureKeys(const SplatList& list, std::vector<Dictionary::Key>& keys);
// The texture of the material's entry, else the default entry's; none without either.
std::optional<std::string> FindSplatTexture(const SplatList& list, const std::string& material);
// A splat of the texture the list gives for the ground under the position; nothing without a
// mark service, an empty list or no texture.
void PlaceSplat(const Math::Vector3f& position, float rotation, float size, const SplatList& list,
                int32_t displayTime);
// The splat of a deformation: a random rotation draws 'SPRT' from the synchronised stream.
void PlaceSplatForDeformation(const TerrainDeformDesc& description,
                              const Math::Matrix43f& transform, const SplatList& list,
                              int32_t displayTime);
// The radius of the terrain-change notice: the larger scale x 0.4, at least 1.
float DeformationNoticeRadius(const TerrainDeformDesc& description);
// The terrain-change notice, then the deformation queued with the mark service (applied at
// the start of the next step); the sink receives the undo record then.
void ApplyDeformationAt(const Math::Matrix43f& transform, TerrainDeformManager::UndoSink undo,
                        const TerrainDeformDesc& description);
