#pragma once

// The game session's sink of the presentation hand-off while no visual layer installed one:
// it keeps every request as AnimatorRecordingSink does and, for the colour schemes that
// simulation actions chose for entities, makes each the entity's override in the team-colour
// manager (when there is one), where the match presentation finds it and colours the actor.

#include <cstdint>
#include <string_view>

#include "game/gamemod/simulation/animatorrecordingsink.h"

class TeamColourRecordingSink final : public AnimatorRecordingSink
{
public:
    using AnimatorRecordingSink::AnimatorRecordingSink;
    void SetTeamColour(uint32_t entityID, std::string_view chapterName) override;
};
