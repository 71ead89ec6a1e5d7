#pragma once

// Constants of the effects made at start-up, which the effect manager and the effect types bind
// to: the manager's empty dca key and the enumerated properties that several types share by
// name, "Billboard" and "UAddressMode". The properties are made on first use and live until
// exit; any thread.

#include <cstddef>
#include <cstdint>

#include "engine/util/dcakey.h"
#include "shared/fx/fxproperties.h"

namespace fx
{
// The effect manager's dca key: the empty one.
inline constexpr dca::Key kManagerDcaKey = dca::Key::INVALID;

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
}  // namespace fx
