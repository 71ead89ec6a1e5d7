/*
 * Accepts or refuses resource names: a sound name is split at its separators and each part is put
 * to the same check that a movie name takes whole.
 */
#include "game/nis/resourcenames.h"

#include "engine/filesystem/filepath.h"
#include "game/nis/nisevents.h"

namespace NIS
{
bool IsPlainSoundName(std::string_view name)
{
    if (name.empty() || name.size() > EventSound::kMaxNameLength)
    {
        return false;
    }
    size_t start = 0;
    while (true)
    {
        const size_t end = name.find_first_of("/\\", start);
        const std::string_view part = name.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!fs::FilePath::IsPlainFileName(part))
        {
            return false;
        }
        if (end == std::string_view::npos)
        {
            return true;
        }
        // For "a/" this gives 2, the size of the name; substr allows that and yields an empty last
        // part, which is checked too.
        start = end + 1;
    }
}

bool IsPlainMovieName(std::string_view name)
{
    return fs::FilePath::IsPlainFileName(name);
}
}  // namespace NIS
