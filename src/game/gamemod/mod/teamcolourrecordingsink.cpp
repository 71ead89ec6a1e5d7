/*
 * Adds two effects to the base sink: a chapter chosen for an entity also reaches the colour
 * manager, and wargear is shown by its owner's chapter and level.
 */
#include "game/gamemod/mod/teamcolourrecordingsink.h"

#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/animator/wargearattachments.h"

void TeamColourRecordingSink::SetTeamColour(uint32_t entityID, std::string_view chapterName)
{
    AnimatorRecordingSink::SetTeamColour(entityID, chapterName);
    if (TeamColourManager* colours = TeamColourManager::Instance())
    {
        colours->SetEntityChapterByName(entityID, chapterName);
    }
}

void TeamColourRecordingSink::SetWargearAttachments(uint32_t entityID, uint32_t ownerID,
                                                    std::string_view wargear,
                                                    std::string_view squadBlueprint, bool attach)
{
    std::u16string chapter;
    int32_t level = -1;
    TeamColourManager* colours = TeamColourManager::Instance();
    // Without a manager, or for an owner with no chapter, chapter stays empty; without a manager
    // level also stays -1. Both are handed on as they are.
    if (colours != nullptr && colours->HasPlayerChapter(ownerID))
    {
        chapter = colours->GetPlayerChapter(ownerID, TeamColourManager::kUnknownRace).keyName;
    }
    if (colours != nullptr)
    {
        level = colours->GetPlayerOnlineLevel(ownerID);
    }
    ShowWargearAttachments(*this, entityID, wargear, squadBlueprint, chapter, level, attach);
}
