#include "game/gamemod/mod/teamcolourrecordingsink.h"

#include "game/gamemod/mod/teamcolourmanager.h"

void TeamColourRecordingSink::SetTeamColour(uint32_t entityID, std::string_view chapterName)
{
    AnimatorRecordingSink::SetTeamColour(entityID, chapterName);
    if (TeamColourManager* colours = TeamColourManager::Instance())
    {
        colours->SetEntityChapterByName(entityID, chapterName);
    }
}
