/*
 * Shows a detonate button over a mine and turns a press of it into a destroy command. The movie's
 * callback only sets a flag, and Refresh consumes it: it either issues the command through the
 * proxy or drops the request, so a press does not outlive the next Refresh. The same pass tells
 * the movie to hide or disable the button when the mine is not the local player's.
 */
#include "game/gamemodui/decorators/minedecorator.h"

#include "engine/base/fastdelegate.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemodui/commandproxy.h"
#include "game/scaleform/sfcalls.h"
#include "kits/gfx/gfx.h"

namespace
{
// The local player's relationship to the mine's owner; to game team 0 for a mine without one.
int32_t RelationshipToOwner(const Player& localPlayer, const Entity& mine)
{
    const ModWorld* world = ModWorld::Instance();
    // Without a mod world there is no alliance to ask. Refresh then sees something other than an
    // ally and hides the button.
    if (world == nullptr)
    {
        return ModAlliance::R_UNDEFINED;
    }
    const Player* owner =
        g_World != nullptr ? g_World->GetPlayerFromID(mine.GetOwnerID()) : nullptr;
    const ModAlliance& alliance = world->GetAlliance();
    return owner != nullptr ? alliance.GetRelationship(&localPlayer, owner)
                            : alliance.GetRelationshipToTeamZero(&localPlayer);
}
}  // namespace

bool IsMineDecoratorShown(const Entity& entity, const Player* localPlayer)
{
    return IsEntityAliveAndSpawned(&entity) &&
           (localPlayer == nullptr || (!localPlayer->IsKilled() && !localPlayer->IsOutOfGame()));
}

MineDecorator::MineDecorator() : RaisedBottomDecorator(kMoviePath, 1.0f)
{
    RegisterCommands();
}

MineDecorator::MineDecorator(GFxMovieView* view) : RaisedBottomDecorator(view, kMoviePath, 1.0f)
{
    RegisterCommands();
}

MineDecorator::~MineDecorator() = default;

void MineDecorator::RegisterCommands()
{
    AddCallback(Dictionary::Instance().GetKey("OnDetonate"),
                fastdelegate::MakeDelegate(this, &MineDecorator::OnDetonateCommand));
}

void MineDecorator::OnDetonateCommand(const char* /*args*/)
{
    // Only noted here: the command goes out at the next refresh, between simulation steps.
    m_detonateRequested = true;
}

void MineDecorator::Refresh(const Entity* entity, const Player* localPlayer, CommandProxy* proxy)
{
    if (entity == nullptr)
    {
        m_detonateRequested = false;
        return;
    }
    const bool own = localPlayer != nullptr && entity->GetOwnerID() == localPlayer->GetID();
    if (!own)
    {
        // The null test must come first, because RelationshipToOwner takes the player by
        // reference.
        if (localPlayer != nullptr &&
            RelationshipToOwner(*localPlayer, *entity) != ModAlliance::R_ALLY)
        {
            SFCallInvoke(this, "Receive_SetDetonateVisible", {GFxValue::MakeBool(false)});
        }
        else
        {
            SFCallInvoke(this, "Receive_SetDetonateEnabled", {GFxValue::MakeBool(false)});
        }
        // Only the owner detonates.
        m_detonateRequested = false;
        return;
    }
    if (m_detonateRequested && proxy != nullptr)
    {
        proxy->IssueDestroyEntities({entity});
    }
    // Cleared even when a null proxy kept the command from going out, so one press gives at most
    // one command and is not saved up for later.
    m_detonateRequested = false;
}
