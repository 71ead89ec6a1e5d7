/*
 * Defines the layer's key constants by passing each text through Intern to the process-wide
 * dictionary while static objects are initialised, so later code can use ready keys instead of
 * looking the texts up again.
 */
#include "shared/renderanim/renderanimkeys.h"

namespace ra::keys
{
namespace
{
// Fetches the dictionary on each call, because these initialisers run before main, when no
// start-up routine could have handed one over.
Dictionary::Key Intern(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}
}  // namespace

// A new key needs its definition here and an extern declaration in the header: a const object at
// namespace scope is private to its file unless such a declaration has been seen first.
const Dictionary::Key kDefault = Intern("default");
const Dictionary::Key kWireframe = Intern("wireframe");
const Dictionary::Key kNoDepth = Intern("nodepth");
const Dictionary::Key kWireframeNoDepth = Intern("wireframe_nodepth");
const Dictionary::Key kNoDepthNoCull = Intern("nodepth_nocull");
const Dictionary::Key kShadow = Intern("shadow");
const Dictionary::Key kDepthPrepass = Intern("depthprepass");
const Dictionary::Key kTextureDetail = Intern("textureDetail");
const Dictionary::Key kDirLight0Dir = Intern("DirLight0_Dir");
const Dictionary::Key kDirLight0Diffuse = Intern("DirLight0_Diffuse");
const Dictionary::Key kSHLight = Intern("SHLight");
const Dictionary::Key kLightmapTexture = Intern("lightmapTexture");
const Dictionary::Key kTerrainNormalsTexture = Intern("terrainNormalsTexture");
const Dictionary::Key kNumPointLights = Intern("NumPointLights");
const Dictionary::Key kPointLightPosColour = Intern("PointLightPosColour");
const Dictionary::Key kEnvMap = Intern("env_map");
const Dictionary::Key kFXLight = Intern("FXLight");
const Dictionary::Key kBlendMatrix = Intern("blendMatrix");
const Dictionary::Key kWorld = Intern("World");
const Dictionary::Key kUninitializedData = Intern("uninitialized data");
const Dictionary::Key kTex0 = Intern("tex0");
const Dictionary::Key kChannelSelect = Intern("channelSelect");
const Dictionary::Key kUnitAlphaMaterial = Intern("afl2_unit_alpha");
const Dictionary::Key kUnitMaterial = Intern("afl2_unit");
const Dictionary::Key kWargearMaterial = Intern("afl2_wargear");
const Dictionary::Key kAllMaterials = Intern("all_materials");
const Dictionary::Key kRootNode = Intern("<rootnode>");
}  // namespace ra::keys
