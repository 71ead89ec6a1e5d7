/*
 * Keeps the data of one objective: an icon name in a fixed buffer and a target list in insertion
 * order, which AddTarget keeps free of equal entries. Nothing here locks, so the caller must hold
 * off other threads.
 */
#include "game/gamemod/mod/objective.h"

#include <algorithm>
#include <cstring>

Objective::Objective(int32_t id, int32_t type)
{
    data.id = id;
    data.type = type;
}

Objective Objective::ForLoading()
{
    Objective objective(0, 2);
    objective.data.state = 4;
    return objective;
}

void Objective::SetIcon(std::string_view name)
{
    data.icon.fill('\0');
    // Of a 100-character name 79 are copied, and the last byte keeps the zero at which GetIcon
    // stops.
    const size_t length = std::min(name.size(), ObjectiveData::kIconSize - 1);
    std::memcpy(data.icon.data(), name.data(), length);
}

std::string_view Objective::GetIcon() const
{
    return std::string_view(data.icon.data());
}

bool Objective::AddTarget(const Target& target)
{
    if (std::find(targets.begin(), targets.end(), target) != targets.end())
    {
        return false;
    }
    targets.push_back(target);
    return true;
}

bool Objective::RemoveTarget(const Target& target)
{
    const auto found = std::find(targets.begin(), targets.end(), target);
    if (found == targets.end())
    {
        return false;
    }
    targets.erase(found);
    return true;
}

bool Objective::IsPlace(const Target& target)
{
    const Target::Kind kind = target.GetKind();
    return kind != Target::TK_None && kind != Target::TK_Direction;
}
