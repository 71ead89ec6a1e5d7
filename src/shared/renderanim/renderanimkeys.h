#pragma once

// The names the render-animation layer and its services look up again and again, interned in
// the process-wide dictionary once, before main. Read them at run time, not from other static
// initialisers (their order between files is not fixed).

#include "engine/util/dictionary.h"
#include "shared/renderanim/dcakeypair.h"

namespace ra::keys
{
// Techniques and shader names
extern const Dictionary::Key kDefault;           // "default"
extern const Dictionary::Key kWireframe;         // "wireframe"
extern const Dictionary::Key kNoDepth;           // "nodepth"
extern const Dictionary::Key kWireframeNoDepth;  // "wireframe_nodepth"
extern const Dictionary::Key kNoDepthNoCull;     // "nodepth_nocull"
extern const Dictionary::Key kShadow;            // "shadow"
extern const Dictionary::Key kDepthPrepass;      // "depthprepass"

// Settings
extern const Dictionary::Key kTextureDetail;  // "textureDetail"

// Lighting variables
extern const Dictionary::Key kDirLight0Dir;           // "DirLight0_Dir"
extern const Dictionary::Key kDirLight0Diffuse;       // "DirLight0_Diffuse"
extern const Dictionary::Key kSHLight;                // "SHLight"
extern const Dictionary::Key kLightmapTexture;        // "lightmapTexture"
extern const Dictionary::Key kTerrainNormalsTexture;  // "terrainNormalsTexture"
extern const Dictionary::Key kNumPointLights;         // "NumPointLights"
extern const Dictionary::Key kPointLightPosColour;    // "PointLightPosColour"
extern const Dictionary::Key kEnvMap;                 // "env_map"
extern const Dictionary::Key kFXLight;                // "FXLight"

// Mesh, skinning and material variables
extern const Dictionary::Key kBlendMatrix;        // "blendMatrix"
extern const Dictionary::Key kWorld;              // "World"
extern const Dictionary::Key kUninitializedData;  // "uninitialized data"
extern const Dictionary::Key kTex0;               // "tex0"
extern const Dictionary::Key kChannelSelect;      // "channelSelect"

// Material names
extern const Dictionary::Key kUnitAlphaMaterial;  // "afl2_unit_alpha"
extern const Dictionary::Key kUnitMaterial;       // "afl2_unit"
extern const Dictionary::Key kWargearMaterial;    // "afl2_wargear"
extern const Dictionary::Key kAllMaterials;       // "all_materials"

// Motion trees
extern const Dictionary::Key kRootNode;  // "<rootnode>"

// The invalid pair of animation keys (animation key, group key): a default key is the invalid
// one (spelt so that every compiler takes it as a constant).
inline constexpr DcaKeyPair kInvalidDcaKeyPair{dca::Key{}, dca::Key{}};
}  // namespace ra::keys
