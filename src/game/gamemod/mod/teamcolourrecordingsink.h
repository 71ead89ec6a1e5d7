#pragma once

// The game session's sink of the presentation hand-off while no visual layer installed one:
// it keeps every request as AnimatorRecordingSink does and, for the colour schemes that
// simulation actions chose for entities, makes each the entity's override in the team-colour
// manager (when there is one), where the match presentation finds it and colours the actor.
// A worn wargear's render models are the ones of its owner's chapter and online level, as the
// manager knows them (ShowWargearAttachments), kept as the attachments they make.

#include <cstdint>
#include <string_view>

#include "game/gamemod/simulation/animator/animatorrecordingsink.h"

class TeamColourRecordingSink final : public AnimatorRecordingSink
{
public:
    using AnimatorRecordingSink::AnimatorRecordingSink;
    void SetTeamColour(uint32_t entityID, std::string_view chapterName) override;
    void SetWargearAttachments(uint32_t entityID, uint32_t ownerID, std::string_view wargear,
                               std::string_view squadBlueprint, bool attach) override;
};
