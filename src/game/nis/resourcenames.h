#pragma once

// The names a cinematic file gives to sounds, music and movies go into paths of their own
// folders. Only plain relative names are taken: not empty, no "..", no alias or drive colon,
// no leading separator, no empty part and no control character.

#include <string_view>

namespace NIS
{
// A sound or music name: parts separated by '/' or '\', at most 259 bytes.
bool IsPlainSoundName(std::string_view name);
// A movie name: one plain file name, without any separator.
bool IsPlainMovieName(std::string_view name);
}  // namespace NIS
