#pragma once

// What the tests of the selection panel's bindings build alike: a command sink that keeps what
// the command proxy sends, the selection panel over a recording movie in the movie manager,
// squads and entities spawned in the simulation test world together with their mirrors, the
// recorded calls on a clip and a string table loaded from text. Each fixture keeps its own
// players, blueprints and helpers around these.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../uitargetfixture.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/panels/selectionpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"
#include "support/recordingcommands.h"

namespace hudbindingtest
{
using RecordedCommands = ::RecordingCommands;

// Adds the selection panel over the view to the running movie manager, which owns it, and
// lets it register in its slot.
inline SelectionPanel* AddSelectionPanel(GFxMovieView* view)
{
    auto* panel = new SelectionPanel(view);
    SFMovieManager::Instance()->AddMovie(panel, 1);
    SFMovieManager::Instance()->ProcessRequestQueue();
    return panel;
}
// Creates the movie manager and adds the selection panel.
inline SelectionPanel* OpenSelectionPanel(GFxMovieView* view)
{
    SFMovieManager::Create();
    return AddSelectionPanel(view);
}
// Destroys the movie manager (and the panel with it) and frees the panel's slot.
inline void CloseSelectionPanel()
{
    SFMovieManager::Destroy();
    ClearPanelMovieID(SelectionPanel::kPanelSlot);
}

// A squad of `count` spawned members of `member` and its mirror (each member mirrored where
// it stands).
inline Squad* SpawnMirroredSquad(simtest::SimWorld& sim, uitargettest::Mirror& mirror,
                                 const PropertyBagGroup* squadBlueprint,
                                 const PropertyBagGroup* member, uint32_t owner, int count, float x)
{
    Squad* squad = sim.SpawnSquad(squadBlueprint, member, owner, count, x, 0.0f);
    std::vector<UIEntity*> members;
    for (const uint32_t id : squad->GetMemberIDs())
    {
        members.push_back(mirror.AddEntity(id, {x, 0.0f, 0.0f}));
    }
    mirror.AddSquad(squad->GetID(), members);
    return squad;
}
// A spawned loose entity and its mirror.
inline Entity* SpawnMirroredEntity(simtest::SimWorld& sim, uitargettest::Mirror& mirror,
                                   const PropertyBagGroup* blueprint, uint32_t owner, float x)
{
    Entity* entity = sim.Spawn(blueprint, owner, x, 0.0f);
    mirror.AddEntity(entity->GetID(), {x, 0.0f, 0.0f});
    return entity;
}

// The arguments after the clip path of each recorded call of `method` on the clip, oldest
// first.
inline std::vector<std::vector<GFxStoredValue>> RecordedCalls(const GFxMovieView& view,
                                                              std::string_view method,
                                                              std::string_view clip)
{
    std::vector<std::vector<GFxStoredValue>> calls;
    view.GetJournal().ForEach(
        [&](const GFxJournalEntry& entry)
        {
            if (entry.kind == GFxJournalKind::Invoke && entry.name == method &&
                !entry.args.empty() && entry.args[0].GetString() == clip)
            {
                calls.emplace_back(entry.args.begin() + 1, entry.args.end());
            }
        });
    return calls;
}

// Compiles the string table text ("id<TAB>text" lines) and loads it under the name.
inline ::testing::AssertionResult LoadStringTable(const char* text, const char* name)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!loc::StringTableSource::Compile(text, bytes, &error) ||
        !Localizer::ResLoadFromMemory(bytes, name, &error))
    {
        return ::testing::AssertionFailure() << error;
    }
    return ::testing::AssertionSuccess();
}
}  // namespace hudbindingtest
