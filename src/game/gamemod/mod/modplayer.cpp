#include "game/gamemod/mod/modplayer.h"

#include <algorithm>
#include <cmath>

#include "game/gamemod/simulation/gameeventsys.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modteamresources.h"
#include "game/gamemod/mod/modworld.h"

namespace
{
// Event 81: the player went over an upkeep threshold (`over`) or came back under all of them.
struct UpkeepEvent : GameEventSys::Event
{
    UpkeepEvent(const Player* player, bool over)
        : Event(GameEventSys::GE_PlayerUpkeepChanged, player), over(over)
    {
    }
    bool over;
};

int32_t Trunc(float value)
{
    return static_cast<int32_t>(std::trunc(value));
}

PopulationPair Subtract(const PopulationPair& a, const PopulationPair& b)
{
    return {a.personnel - b.personnel, a.vehicle - b.vehicle};
}
}  // namespace

// Pointers to the values in force: the team's record or the player's own.
struct ModPlayer::SharedState
{
    ResourceAmount* resources;
    PopulationPair* usedPopulation;
    PopulationPair* basePopulationCap;
    PopulationPair* forcedPopulationCap;
    PopulationPair* reservedPopulation;
    ModifierContainer* playerModifiers;
    Target* rallyTarget;
};

// Players own the fog-of-war fields in id order.
ModPlayer::ModPlayer(uint32_t id) : Player(id), m_fow(id - Player::Base_PlayerID) {}

ModPlayer::~ModPlayer() = default;

// ---- teams ----

namespace
{
ModTeamResources::TeamRecord* TeamRecordOf(const ModPlayer& player)
{
    const ModSetup* setup = ModSetup::Instance();
    ModWorld* world = ModWorld::Instance();
    if (setup == nullptr || world == nullptr || setup->GetRecord().teamResourceMode != 1)
    {
        return nullptr;
    }
    const int32_t team = world->GetAlliance().GetGameTeamID(player.GetID());
    if (team == ModAlliance::kNoTeam)
    {
        return nullptr;
    }
    return world->GetTeamResources().FindTeam(team);
}
}  // namespace

bool ModPlayer::UsesTeamResources() const
{
    return TeamRecordOf(*this) != nullptr;
}

void ModPlayer::OnGameTeamChanged(ModAlliance& alliance)
{
    // The team's shared record exists from the moment the first of its players joins it; it
    // starts with the race's starting resources.
    const ModSetup* setup = ModSetup::Instance();
    ModWorld* world = ModWorld::Instance();
    if (setup == nullptr || world == nullptr || setup->GetRecord().teamResourceMode != 1)
    {
        return;
    }
    const int32_t team = alliance.GetGameTeamID(GetID());
    if (team != ModAlliance::kNoTeam)
    {
        world->GetTeamResources().GetOrAddTeam(
            m_hasResourceTable ? m_resourceTable.startingResources : ResourceAmount{}, team);
    }
}

void ModPlayer::MoveUsedPopulationToTeam()
{
    ModTeamResources::TeamRecord* record = TeamRecordOf(*this);
    if (record == nullptr)
    {
        return;
    }
    record->usedPopulation = AddPopulation(record->usedPopulation, m_usedPopulation);
    m_usedPopulation = {};
}

ModPlayer::SharedState ModPlayer::Shared() const
{
    auto* self = const_cast<ModPlayer*>(this);
    if (ModTeamResources::TeamRecord* record = TeamRecordOf(*this))
    {
        return {&record->resources,          &record->usedPopulation,
                &record->basePopulationCap,  &record->forcedPopulationCap,
                &record->reservedPopulation, record->playerModifiers.get(),
                &record->rallyTarget};
    }
    return {&self->m_resources,           &self->m_usedPopulation,     &self->m_basePopulationCap,
            &self->m_forcedPopulationCap, &self->m_reservedPopulation, &self->m_playerModifiers,
            &self->m_rallyTarget};
}

// ---- set-up ----

void ModPlayer::SetResourceTable(const RaceResourceTable& table)
{
    m_resourceTable = table;
    m_hasResourceTable = true;
}

void ModPlayer::SetAIBonus(int32_t level, const ResourceAmount& multipliers)
{
    m_aiBonusLevel = level;
    m_aiBonus = multipliers;
}

// ---- resources ----

ResourceAmount ModPlayer::GetResources() const
{
    return *Shared().resources;
}

void ModPlayer::SetResources(const ResourceAmount& amount)
{
    *Shared().resources = amount;
}

void ModPlayer::AddResourcesRaw(const ResourceAmount& amount)
{
    *Shared().resources += amount;
}

void ModPlayer::AddResources(ResourceKind kind, const ResourceAmount& amount)
{
    ResourceAmount a = amount;
    if (kind == RK_Income && m_aiBonusLevel >= 0)
    {
        a = Scale(a, m_aiBonus);
    }
    if (kind == RK_Gift)
    {
        a.requisition = ModifyPlayerValue(PM_GiftRequisition, a.requisition);
        a.power = ModifyPlayerValue(PM_GiftPower, a.power);
    }
    AddResourcesRaw(a);

    if (m_hasResourceTable)
    {
        const ResourceAmount& cap = m_resourceTable.resourceMaxCap;
        ResourceAmount stock = GetResources();
        const auto capComponent = [](float& value, float limit)
        {
            if (limit > 0.0f && value > limit)
            {
                value = limit;
            }
        };
        capComponent(stock.requisition, cap.requisition);
        capComponent(stock.power, cap.power);
        capComponent(stock.popcap, cap.popcap);
        capComponent(stock.grakka, cap.grakka);
        SetResources(stock);
    }
    Notify(
        [&](IModPlayerObserver& observer)
        { observer.OnResourcesChanged(*this, a.requisition, a.power, a.popcap, a.grakka, kind); });
}

void ModPlayer::SubtractResources(const ResourceAmount& amount)
{
    ResourceAmount d = GetResources() - amount;
    d.requisition = std::max(d.requisition, 0.0f);
    d.power = std::max(d.power, 0.0f);
    d.popcap = std::max(d.popcap, 0.0f);
    d.grakka = std::max(d.grakka, 0.0f);
    SetResources(d);
    Notify(
        [&](IModPlayerObserver& observer)
        {
            observer.OnResourceIncome(*this, amount.requisition, amount.power, amount.popcap,
                                      amount.grakka);
        });
}

bool ModPlayer::CanAfford(const ResourceAmount& amount) const
{
    const ResourceAmount stock = GetResources();
    return stock.requisition >= amount.requisition && stock.power >= amount.power &&
           stock.popcap >= amount.popcap && stock.grakka >= amount.grakka;
}

// ---- population ----

PopulationPair ModPlayer::GetUsedPopulation() const
{
    return *Shared().usedPopulation;
}

void ModPlayer::SetUsedPopulation(const PopulationPair& pair)
{
    *Shared().usedPopulation = pair;
}

PopulationPair ModPlayer::GetBasePopulationCap() const
{
    return *Shared().basePopulationCap;
}

void ModPlayer::SetBasePopulationCap(const PopulationPair& pair)
{
    *Shared().basePopulationCap = pair;
}

PopulationPair ModPlayer::GetForcedPopulationCap() const
{
    return *Shared().forcedPopulationCap;
}

void ModPlayer::SetForcedPopulationCap(const PopulationPair& pair)
{
    *Shared().forcedPopulationCap = pair;
}

PopulationPair ModPlayer::GetReservedPopulation() const
{
    return *Shared().reservedPopulation;
}

void ModPlayer::SetReservedPopulation(const PopulationPair& pair)
{
    *Shared().reservedPopulation = pair;
}

void ModPlayer::ReleaseReservedPopulation(const PopulationPair& pair)
{
    SetReservedPopulation(Subtract(GetReservedPopulation(), pair));
}

PopulationPair ModPlayer::GetCurrentPopulation() const
{
    return AddPopulation(GetReservedPopulation(), GetUsedPopulation());
}

PopulationPair ModPlayer::GetMaxPopulation() const
{
    const PopulationPair base = GetBasePopulationCap();
    PopulationPair result{
        Trunc(ModifyPlayerValue(PM_PersonnelCap, static_cast<float>(base.personnel))) +
            Trunc(m_generated.popcap),
        Trunc(ModifyPlayerValue(PM_VehicleCap, static_cast<float>(base.vehicle)))};
    const PopulationPair tableMax = m_resourceTable.maxPopulationCap;
    const PopulationPair max{
        Trunc(ModifyPlayerValue(PM_MaxPersonnelCap, static_cast<float>(tableMax.personnel))),
        Trunc(ModifyPlayerValue(PM_MaxVehicleCap, static_cast<float>(tableMax.vehicle)))};
    result.personnel = std::min(result.personnel, max.personnel);
    result.vehicle = std::min(result.vehicle, max.vehicle);
    const PopulationPair forced = GetForcedPopulationCap();
    if (forced.personnel != -1)
    {
        result.personnel = forced.personnel;
    }
    if (forced.vehicle != -1)
    {
        result.vehicle = forced.vehicle;
    }
    return result;
}

bool ModPlayer::IsOverUpkeepThreshold() const
{
    if (!m_hasResourceTable)
    {
        return false;
    }
    const PopulationPair used = GetUsedPopulation();
    return used.personnel > m_resourceTable.upkeepThreshold.personnel ||
           used.vehicle > m_resourceTable.upkeepThreshold.vehicle;
}

void ModPlayer::UpdatePopulation(const PopulationPair& population, bool added)
{
    const bool over = IsOverUpkeepThreshold();
    const PopulationPair used = GetUsedPopulation();
    SetUsedPopulation(added ? AddPopulation(used, population) : Subtract(used, population));
    const bool now = IsOverUpkeepThreshold();
    if (now != over)
    {
        if (GameEventSys* events = GameEventSys::Instance())
        {
            GameEventSys::SimulationScope scope;
            events->SendEvent(UpkeepEvent(this, now));
        }
        m_upkeep = {};
    }
}

void ModPlayer::AddUpkeep(const ResourceAmount& upkeep, float factor)
{
    if (IsOverUpkeepThreshold())
    {
        m_upkeep += Scale(upkeep, {factor, factor, factor, factor});
    }
}

// ---- income ----

ResourceAmount ModPlayer::GetIncomeCap() const
{
    ResourceAmount c = m_resourceTable.incomeCap;
    c.requisition = std::max(0.0f, ModifyPlayerValue(PM_IncomeCapRequisition, c.requisition));
    c.power = std::max(0.0f, ModifyPlayerValue(PM_IncomeCapPower, c.power));
    return c;
}

ResourceAmount ModPlayer::GetIncome() const
{
    ResourceAmount i = m_pendingIncome;
    i.requisition = std::max(0.0f, ModifyPlayerValue(PM_IncomeRequisition, i.requisition));
    i.power = std::max(0.0f, ModifyPlayerValue(PM_IncomePower, i.power));
    if (IsOverUpkeepThreshold())
    {
        ResourceAmount u;
        u.requisition =
            std::max(0.0f, ModifyPlayerValue(PM_IncomeUpkeepRequisition, m_upkeep.requisition));
        u.power = std::max(0.0f, ModifyPlayerValue(PM_IncomeUpkeepPower, m_upkeep.power));
        u.popcap = m_upkeep.popcap;
        u.grakka = m_upkeep.grakka;
        i -= u;
        i.requisition = std::max(i.requisition, 0.0f);
        i.power = std::max(i.power, 0.0f);
    }
    return i;
}

void ModPlayer::SimulateIncome()
{
    // Gathering from resource points fills `m_generated` (the resource extension's); a player
    // without a race gathers nothing.
    if (!m_hasResourceTable)
    {
        m_generated = {};
    }
    m_pendingIncome = m_generated;
    const ResourceAmount i = Min(GetIncome(), GetIncomeCap());
    m_pendingIncome = i;
    m_lastIncome = i;
    if (i.Sum() > 0.0f)
    {
        AddResources(RK_Income, m_pendingIncome);
        m_pendingIncome = {};
    }
}

// ---- modifiers ----

ModifierContainer& ModPlayer::GetPlayerModifiers()
{
    return *Shared().playerModifiers;
}

float ModPlayer::ModifyPlayerValue(PlayerModifier kind, float value) const
{
    return Shared().playerModifiers->ModifyValue(kind, value);
}

Target& ModPlayer::GetRallyTarget()
{
    return *Shared().rallyTarget;
}
