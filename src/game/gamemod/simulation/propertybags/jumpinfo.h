#pragma once

// A jump description, read from a "jump_info" table by the moving, melee and squad jump bags:
// how far and how high a unit jumps, how fast it flies, and the passability it lands with.
//
//   jump_info = {
//       jump_distance_max = 30,  jump_height = 25,  jump_min_height = 0,
//       max_forward_speed = 20,  min_forward_speed = 5,   -- per second, kept per tick
//       aggression = 0.5,  anticipation_time = 0.3,  breakdown_time = 0.5,   -- seconds
//       number_of_jumpers = 0,  teleport = false,  skip_facing = false,
//       use_special_on_completion_actions = false,
//       jump_pass_type = "passability\jumper",
//   }

#include <cstddef>
#include <cstdint>
#include <string>

class AttributesInterface;
class PropertyBagGroup;
namespace base
{
class ByteReader;
class ByteWriter;
}  // namespace base

struct JumpInfo
{
    float jumpDistanceMax = 0.0f;
    float jumpHeight = 25.0f;
    float jumpMinHeight = 0.0f;
    float maxForwardSpeed = 0.0f;  // per tick
    float minForwardSpeed = 0.0f;  // per tick
    float aggression = 0.0f;
    int32_t anticipationTime = 0;  // ticks
    int32_t breakdownTime = 0;     // ticks
    int32_t numberOfJumpers = 0;
    bool teleport = false;
    bool useSpecialOnCompletionActions = false;
    bool skipFacing = false;
    const PropertyBagGroup* jumpPassType = nullptr;  // a passability blueprint, or null
    int32_t jumpPassTypeID = -1;                     // its id, -1 for none
};

// Reads the current table (the "jump_info" table entered by the caller) into `out`.
void ReadJumpInfo(JumpInfo& out, AttributesInterface& attributes);

// The passability blueprint named by `key` of the current table, or null; `name` is the name
// read (empty when none is given).
const PropertyBagGroup* ReadPassType(const AttributesInterface& attributes, const char* key,
                                     std::string& name);
// A passability blueprint's id; -1 for none.
int32_t PassTypeID(const PropertyBagGroup* passType);

// The crush level a pass type lands with: 3 heavy, 2 medium, 1 light crushing, else 0 (also
// for none).
int32_t CrushLevelFromPassType(const PropertyBagGroup* passType);

// The jump information as it travels in a jump command: 47 bytes, little-endian, no padding,
// the fields in their order above, the pass type as its blueprint id (0xFFFFFFFF for none)
// followed by its crush level.
constexpr size_t kPackedJumpInfoBytes = 47;
void PackJumpInfo(base::ByteWriter& out, const JumpInfo& info);
// Reads the 47 bytes; false, with `out` unchanged, for too few bytes, a float that is not
// finite or out of the blueprint ranges (distances, heights and speeds not negative, the
// minimum height at most the height, aggression 0 to 1), negative ticks or jumpers, a flag
// byte other than 0 and 1, a pass-type id that names no pass-type blueprint, or a crush level
// that is not the pass type's.
bool UnpackJumpInfo(base::ByteReader& in, JumpInfo& out);
