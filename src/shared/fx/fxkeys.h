#pragma once

// Constants of the effects made at start-up, which the effect manager and the effect types bind
// to: the manager's empty dca key, the enumerated properties that several types share by
// name, "Billboard" and "UAddressMode", and the style and class names interned when the effect
// classes are registered. The properties are made on first use and live until exit; any
// thread.

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/util/dcakey.h"
#include "shared/fx/fxproperties.h"

namespace fx
{
// The effect manager's dca key: the empty one.
inline constexpr dca::Key kManagerDcaKey{};

// The values of "Billboard": how a drawn strip faces the camera.
enum class BillboardMode : int32_t
{
    Horizontal = 0,
    Vertical = 1,
    BillBoard = 2,
    FakeBillboard = 3,
};

// The values of "UAddressMode": what a texture's u does past its edge.
enum class UAddressMode : int32_t
{
    Clamp = 0,
    Wrap = 1,
};

// "Billboard", help text "".
const FXEnumMetaProperty& BillboardProperty();

// "UAddressMode", help text "": one property per effect type that takes it (0 to 2).
inline constexpr size_t kUAddressModePropertyCount = 3;
const FXEnumMetaProperty& UAddressModeProperty(size_t which);

// The style names: one per effect kind, the two shader kinds and the experimental ring, in the
// order they are interned.
inline constexpr std::array<const char*, 13> kStyleNames = {
    "STYLE_SPRAY", "STYLE_RING",         "STYLE_BEAM",      "STYLE_TRAIL",        "STYLE_COMBO",
    "STYLE_LIGHT", "STYLE_MESH",         "STYLE_LENSFLARE", "STYLE_DISPLACEMENT", "STYLE_STREAMER",
    "SHADER",      "DISPLACEMENTSHADER", "RINGEXP",
};
// The class names: the root's, then those of the effect types and the two shaders, in the
// order they are interned.
inline constexpr std::array<const char*, 13> kClassNames = {
    "root",
    "FXBeamType",
    "FXComboType",
    "FXLightType",
    "FXMeshType",
    "FXRingType",
    "FXSprayType",
    "FXTrailType",
    "FXLensFlareType",
    "FXDisplacementType",
    "FXStreamerType",
    "FXShader",
    "FXDisplacementShader",
};

// Interns the style names, then the class names, in their orders (RegisterFXClasses calls it
// before it files a record, so these keys come first when nothing interned them before); later
// calls change nothing.
void InternFXNames();
// The keys of the two lists, by index (interned by the first call if need be).
const std::array<Dictionary::Key, kStyleNames.size()>& StyleNameKeys();
const std::array<Dictionary::Key, kClassNames.size()>& ClassNameKeys();
}  // namespace fx
