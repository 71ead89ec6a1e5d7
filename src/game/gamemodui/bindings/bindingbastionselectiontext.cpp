/*
 * Polls the survival match on each Update and writes the local player's hero into the selection
 * panel's texts. The selected hero's record gives a blueprint, FindLocalHeroSquad finds the
 * matching squad among the local player's, and that squad's owner leads to the gamer tag and the
 * kill statistics. Bind must run before the texts can show anything; Update tests each text
 * pointer before writing to it. No match data is kept between updates, so when a source is missing
 * a text is either blanked or left with its last value, as noted at each step.
 */
#include "game/gamemodui/bindings/bindingbastionselectiontext.h"

#include <iterator>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/locstring.h"
#include "game/gamemod/contentmanagement/bastionherorecord.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/contentmanagement/playerstatsentry.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// A mask, not a value: 32 | 64 is 96, the 0x60 the victory binding tests, and a game type with
// either bit set passes.
constexpr int32_t kSurvivalGameTypes = 32 | 64;

// One hero unit is enough. Members whose entity no longer resolves, or whose blueprint has no type
// info, are passed over, and an empty squad gives false.
bool HasHeroMember(const Squad& squad, const World& world)
{
    for (const uint32_t id : squad.GetMemberIDs())
    {
        const Entity* member = world.GetEntityFromID(id);
        const TypeExtInfo* type =
            member != nullptr ? GetTypeExtInfoOrNull(member->GetBlueprint()) : nullptr;
        if (type != nullptr && type->HasUnitType("hero"))
        {
            return true;
        }
    }
    return false;
}
}  // namespace

const Squad* FindLocalHeroSquad(const ModPlayer* player, const World* world,
                                const PropertyBagGroup* heroBlueprint)
{
    if (player == nullptr || world == nullptr)
    {
        return nullptr;
    }
    for (const uint32_t id : player->GetSquads())
    {
        const Squad* squad = GetSquadById(id, world);
        // Blueprints are compared by pointer, and that cheap test comes before the walk over the
        // members. A null heroBlueprint switches the filter off, so the first squad with a hero in
        // GetSquads order wins.
        if (squad != nullptr &&
            (heroBlueprint == nullptr || squad->GetBlueprint() == heroBlueprint) &&
            HasHeroMember(*squad, *world))
        {
            return squad;
        }
    }
    return nullptr;
}

BindingBastionSelectionText::BindingBastionSelectionText(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kPanelSlot);
}

bool BindingBastionSelectionText::IsActive(const BindingUpdateContext& /*context*/)
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr && (setup->GetRecord().gameType & kSurvivalGameTypes) != 0;
}

bool BindingBastionSelectionText::Bind()
{
    Dictionary& keys = Dictionary::Instance();
    FindWidget(keys.GetKey("/main_panel/selection_text"), m_group);
    FindText(keys.GetKey("/main_panel/selection_text/unit_name"), m_name);
    FindText(keys.GetKey("/main_panel/selection_text/bn_gamertag"), m_gamerTag);
    FindText(keys.GetKey("/main_panel/selection_text/unit_owner"), m_owner);
    FindText(keys.GetKey("/main_panel/selection_text/bn_level"), m_level);
    FindWidget(keys.GetKey("/main_panel/kills_txt"), m_killsLabel);
    FindText(keys.GetKey("/main_panel/kills_count_txt"), m_killCount);
    // Bind succeeds whatever the lookups found, which is why Update checks each text for null.
    return true;
}

void BindingBastionSelectionText::Unbind()
{
    ReleaseWidget(m_group);
    ReleaseWidget(m_name);
    ReleaseWidget(m_gamerTag);
    ReleaseWidget(m_owner);
    ReleaseWidget(m_level);
    ReleaseWidget(m_killsLabel);
    ReleaseWidget(m_killCount);
    Binding::Unbind();
}

void BindingBastionSelectionText::Update(const BindingUpdateContext& context)
{
    // Without a running survival manager nothing is touched, not even the owner line at the end.
    const BastionManager* bastion = BastionManager::Instance();
    if (bastion == nullptr || !bastion->IsActive())
    {
        return;
    }
    const World* world = context.GetWorld();
    const BastionState* state = bastion->GetState();
    const BastionHeroRecord* record = state != nullptr ? state->GetSelectedHero() : nullptr;
    // With no record the blueprint passed is null, so a hero squad can still be found; its name
    // and kills are then shown, but the level is not written.
    const Squad* hero = FindLocalHeroSquad(context.GetLocalPlayer(), world,
                                           record != nullptr ? record->GetBlueprint() : nullptr);
    // A non-null player implies a non-null hero, so the block below uses hero without testing it
    // again.
    const Player* player =
        hero != nullptr && world != nullptr ? world->GetPlayerFromID(hero->GetOwnerID()) : nullptr;
    if (player != nullptr)
    {
        const SquadUIExtInfo* ui = GetSquadUIExtInfo(hero);
        if (m_name != nullptr)
        {
            m_name->SetText(ui != nullptr ? ui->ui.screenName.c_str() : u"");
        }
        if (m_gamerTag != nullptr)
        {
            // The tag also depends on the squad's UI info: without it, name and tag are blanked
            // together.
            m_gamerTag->SetText(ui != nullptr ? player->GetName().c_str() : u"");
        }
        if (m_level != nullptr && record != nullptr)
        {
            LocString text;
            Localizer::FormatText(text, kHeroLevelTextId, record->GetLevel());
            m_level->SetText(text.c_str());
        }
        const PlayerStatsEntry* stats = StatLogging::Instance().FindPlayerEntry(player->GetID());
        if (m_killCount != nullptr && stats != nullptr)
        {
            char16_t buffer[16] = {};
            // The count is written only when the conversion into the 16-unit buffer succeeds;
            // otherwise the previous count stays on screen.
            if (Localizer::ConvertNumber2Localized(stats->kills, buffer, std::size(buffer)))
            {
                m_killCount->SetText(buffer);
            }
        }
    }
    // Stands outside the player test, so the line is hidden even when no hero squad was found.
    if (m_owner != nullptr)
    {
        m_owner->SetVisible(false);
    }
}
