/*
 * Holds the one loaded pattern and replaces it only with one that loaded completely.
 */
#include "game/gamemod/simulation/formation/destinationformationmanager.h"

#include <memory>
#include <string>

#include "engine/debug/trace.h"

namespace
{
std::unique_ptr<DestinationFormation> s_pattern;
}  // namespace

bool DestinationFormationManager::Load(const char* path)
{
    // The old pattern goes first, so a failed reload leaves none instead of the previous one, and
    // pointers from GetPattern end here as they do at Unload.
    s_pattern.reset();
    const char* file = path != nullptr ? path : kPath;
    auto pattern = std::make_unique<DestinationFormation>();
    std::string error;
    if (!pattern->LoadFile(file, error))
    {
        dbTracef(
            "SIM -- No destination formation from '%s' (%s); group moves send every squad "
            "to the destination",
            file, error.c_str());
        return false;
    }
    s_pattern = std::move(pattern);
    return true;
}

void DestinationFormationManager::Unload()
{
    s_pattern.reset();
}

const DestinationFormation* DestinationFormationManager::GetPattern()
{
    return s_pattern.get();
}
