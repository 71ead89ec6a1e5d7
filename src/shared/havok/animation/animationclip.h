#pragma once

// Clip files and the compiled animation archive (docs/formats/animationclip.md).
//
// A clip file holds what one exported animation file gives a model: the skeletons, the
// key-framed animations with their bindings (track to bone), and an environment of name/value
// pairs ("startTimes" among them). The compiled archive ("hkAnim") holds clip files and
// physics blueprint files by entry name. Both are chunk files; the readers refuse anything
// the bytes cannot back (std::runtime_error or the container's exception) before sizing from
// it. Presentation only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/havok/animation/havokanimator.h"

namespace Havok
{
// Limits of a clip file.
inline constexpr uint32_t kMaxClipBones = 65535;
// Entry names of the archive: at most this many bytes.
inline constexpr size_t kMaxArchiveEntryName = 259;

struct ClipVariable
{
    std::string name;
    std::string value;
};

struct ClipFile
{
    std::vector<ClipVariable> environment;
    // False when the file holds no animation container (the parts below are then empty).
    bool hasContainer = false;
    std::vector<ClipSkeleton> skeletons;
    // Track-to-bone maps, binding i going with animation i.
    std::vector<std::vector<uint16_t>> bindings;
    // The animations in the form playback uses; the reader sets each one's trackToBone from
    // its binding.
    std::vector<Animation> animations;
};

// Writes the clip whole; each animation's track count is its binding's size.
std::vector<uint8_t> WriteClipFile(const ClipFile& clip);
// False (and `clip` cleared) when the bytes hold no clip folder; throws when it is damaged.
bool ReadClipFile(const uint8_t* bytes, size_t size, ClipFile& clip);
// The value of the environment variable of that name (compared exactly), or null.
const std::string* FindClipVariable(const ClipFile& clip, const std::string& name);

struct ArchiveEntry
{
    std::string name;
    std::vector<uint8_t> image;  // empty: no image
};
// One "HAWS" chunk per inner vector.
std::vector<uint8_t> WriteAnimationArchive(const std::vector<std::vector<ArchiveEntry>>& chunks);
// The entries of every "HAWS" chunk, in file order. A damaged chunk ends the reading: the
// entries of the chunks before it are kept and `error` (when given) gets the reason; without
// damage it is left empty.
std::vector<ArchiveEntry> ReadAnimationArchiveEntries(const uint8_t* bytes, size_t size,
                                                      std::string* error = nullptr);
}  // namespace Havok
