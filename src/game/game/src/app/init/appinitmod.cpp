// The steps of the list "ModLoadInit".
#include <memory>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "game/game/src/app/init/appinit.h"
#include "game/game/src/app/teamcolourbadgelink.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "shared/userinterfaceproxies/cursormanager.h"

namespace AppInit
{
namespace
{
// Reads the cursor list into the cursor manager, loading or reloading every entry with its hot
// spot; a list that does not read is traced.
void ApplyCursorList(bool reload)
{
    std::vector<CursorEntry> entries;
    if (fs::FilePath::GetFileType(kCursorListFile) != fs::FileTypeFile ||
        !ReadCursorList(entries, kCursorListFile))
    {
        dbTracef("GAME -- Failed to load cursor file!");
        return;
    }
    if (CursorManager* cursors = CursorManager::Instance())
    {
        for (const CursorEntry& entry : entries)
        {
            if (reload)
            {
                cursors->ReloadCursor(entry, entry.hotspotX, entry.hotspotY);
            }
            else
            {
                cursors->LoadCursor(entry, entry.hotspotX, entry.hotspotY);
            }
        }
    }
}

class ModCursors : public InitList::Entry
{
public:
    InitList::LoadResult Load() override
    {
        ApplyCursorList(false);
        return InitList::Done;
    }
    void Unload() override {}
};

class TeamColours : public InitList::Entry
{
public:
    InitList::LoadResult Load() override
    {
        TeamColourManager::Create();
        // The paints, badges and default chapters, their races by the mod's race names; a
        // file that does not load leaves its lists empty (traced by the manager).
        const ModSetup* mod = ModSetup::Instance();
        TeamColourManager::Instance()->LoadConfiguration(
            TeamColourManager::kPaintsPath, TeamColourManager::kChaptersPath,
            [mod](std::string_view name) {
                return mod != nullptr ? mod->GetRaceIDByName(name)
                                      : TeamColourManager::kUnknownRace;
            });
        // The badge folder's custom badges, their exchange in network matches, and the
        // current profile's chapters.
        TeamColourBadgeLink::Install(*TeamColourManager::Instance());
        return InitList::Done;
    }
    void Unload() override
    {
        TeamColourBadgeLink::Remove();
        TeamColourManager::Destroy();
    }
};
}  // namespace

void LoadWorldManager()
{
    WorldManager::Create();
}

void UnloadWorldManager()
{
    WorldManager::Destroy();
}

std::unique_ptr<InitList::Entry> InitModCursors()
{
    return std::make_unique<ModCursors>();
}

void ReloadModCursors()
{
    ApplyCursorList(true);
}

std::unique_ptr<InitList::Entry> InitTeamColourManager()
{
    return std::make_unique<TeamColours>();
}
}  // namespace AppInit
