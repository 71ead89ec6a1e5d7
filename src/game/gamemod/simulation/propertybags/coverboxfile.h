#pragma once

// The cover box file of an object's art: "DATA:" + art name + ".coverbox", an attribute file in
// either form (docs/formats/coverbox.md). Its table "coverbox" gives the area in which the
// object gives cover, in the object's own frame: "offset" x and z (-1000 .. 1000, default 0),
// the centre's offset from the object's position, and "scale" x and z (0.01 .. 64, default
// 0.01), the half extents across and along the object. Values outside their range are clamped
// with a warning.
//
// The art name is refused as datafilepath.h says. A file that cannot be opened, does not read
// or has no table "coverbox" fails the read, which leaves the box as it was.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class AttributesInterface;

// The longest path, in bytes, a cover box file may have.
inline constexpr size_t kMaxCoverBoxPathLength = 255;

struct CoverBox
{
    float scale[2] = {0.01f, 0.01f};  // x, z
    float offset[2] = {0.0f, 0.0f};   // x, z
};

// The cover box file's path for an art name, or false (with the reason) for a name refused.
bool MakeCoverBoxPath(std::string_view artName, std::string& path, std::string& reason);
// Reads the file's bytes; `relativeName` names the blueprint in warnings. On success the box
// and the content checksum of the file's tree are set; otherwise `error` says why and nothing
// else is written.
bool ReadCoverBoxBytes(std::span<const uint8_t> bytes, const std::string& relativeName,
                       CoverBox& box, uint32_t& checksum, std::string& error);
// Reads the cover box file of the art into `box`, adding the file's checksum to the
// blueprint's `attributes`; false, with `error` set and the box untouched, when it does not.
bool LoadCoverBoxFile(std::string_view artName, AttributesInterface& attributes, CoverBox& box,
                      std::string& error);
