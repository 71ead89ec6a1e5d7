/*
 * Feeds a score panel along two paths. IsActive decides whether the match has points to show and
 * collects the local team and the point list that Bind and Update rely on. Bind sets up the panel
 * and registers with the warnings set; from then on Update pushes holder counts when a holder
 * changes, while OnWarningChanged pushes the scores as warnings arrive. The match is read through
 * a source object, so the binding itself touches no match singletons. Free-for-all games use their
 * own panel calls on both paths.
 */
#include "game/gamemodui/bindings/bindingvictorypoints.h"

#include <cctype>
#include <memory>
#include <string_view>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/propertybags/victorypointinfo.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/modui.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"

namespace
{
using VP = BindingVictoryPoints;

// The position in this table is the team number used everywhere else here: "vp_team1" is team 0
// and "vp_team6" is team 5. Reordering the names would credit scores to the wrong teams.
constexpr const char* kTeamWarnings[VP::kTeams] = {"vp_team1", "vp_team2", "vp_team3",
                                                   "vp_team4", "vp_team5", "vp_team6"};

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        // The casts matter: std::tolower is undefined for negative values other than EOF, which a
        // plain char above 0x7F may give.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
        {
            return false;
        }
    }
    return true;
}

// Reads the running match through its singletons, with a fallback where one is missing: game type
// 0, which matches neither game-type mask and so counts as a team game, the neutral team, or an
// empty list.
class MatchVictoryPointSource : public VictoryPointSource
{
public:
    int32_t GetGameType() override
    {
        const ModSetup* setup = ModSetup::Instance();
        return setup != nullptr ? setup->GetRecord().gameType : 0;
    }

    int32_t GetTeam(uint32_t playerId) override
    {
        const ModWorld* world = ModWorld::Instance();
        return world != nullptr ? world->GetAlliance().GetGameTeamID(playerId) : VP::kNeutralTeam;
    }

    bool IsWatchingReplay() override { return HUDQueries::IsWatchingReplay(); }

    int32_t GetLocalSlotIndex() override { return HUDQueries::GetLocalMatchSlotIndex(); }

    std::vector<uint32_t> FindVictoryPoints(const World* world) override
    {
        std::vector<uint32_t> ids;
        if (world == nullptr)
        {
            return ids;
        }
        world->VisitEntitiesInIdOrder(
            [&](const Entity* entity)
            {
                const PropertyBagGroup* blueprint = entity->GetBlueprint();
                const StrategicPointExtInfo* point =
                    blueprint != nullptr ? QueryStrategicPointExtInfo(*blueprint) : nullptr;
                if (point != nullptr && point->isVictoryPoint)
                {
                    ids.push_back(entity->GetID());
                }
            });
        return ids;
    }

    // The output is written only when true is returned. A null world leaves the entity null too,
    // so the early return also guards the owner lookup below it.
    bool FindHolderTeam(const World* world, uint32_t entityId, int32_t& team) override
    {
        const Entity* entity = world != nullptr ? world->GetEntityFromID(entityId) : nullptr;
        if (entity == nullptr)
        {
            return false;
        }
        const Player* owner = world->GetPlayerFromID(entity->GetOwnerID());
        team = owner != nullptr ? GetTeam(owner->GetID()) : VP::kNeutralTeam;
        return true;
    }

    std::vector<std::pair<uint32_t, std::u16string>> GetPlayers() override
    {
        std::vector<std::pair<uint32_t, std::u16string>> players;
        const ModWorld* world = ModWorld::Instance();
        if (world == nullptr)
        {
            return players;
        }
        for (size_t i = 0; i < world->GetPlayerCount(); ++i)
        {
            if (const Player* player = world->GetPlayerAt(i))
            {
                players.emplace_back(player->GetID(), player->GetName().GetText());
            }
        }
        return players;
    }

    int32_t GetMaxTickets() override
    {
        const ModSetup* setup = ModSetup::Instance();
        const int32_t index = setup != nullptr ? setup->GetOption(Option_victoryPointTicker) : 0;
        const ModTuning::VictoryPoint* tuning = GetVictoryPointTuningBag();
        return static_cast<int32_t>(tuning != nullptr
                                        ? tuning->GetTickerOptionValue(index)
                                        : ModTuning::VictoryPoint::kDefaultTickerValue);
    }

    // The scripts' set, else the interface's own (which outlives the HUD's bindings).
    std::shared_ptr<UIWarnings> GetWarnings() override
    {
        if (std::shared_ptr<UIWarnings> scripts = LuaUI::GetWarnings())
        {
            return scripts;
        }
        ModUI* ui = ModUI::Instance();
        // The empty deleter is needed because the interface owns this set: dropping the last
        // shared pointer must not destroy it.
        return ui != nullptr ? std::shared_ptr<UIWarnings>(&ui->GetWarnings(), [](UIWarnings*) {})
                             : nullptr;
    }
};

GFxValue Number(double value)
{
    return GFxValue::MakeNumber(value);
}
}  // namespace

BindingVictoryPoints::BindingVictoryPoints(BindingHost* host)
    : BindingVictoryPoints(host, std::make_unique<MatchVictoryPointSource>())
{
}

BindingVictoryPoints::BindingVictoryPoints(BindingHost* host,
                                           std::unique_ptr<VictoryPointSource> source)
    : Binding(host), m_source(std::move(source))
{
    SetPanelSlot(kPanelSlot);
}

// Covers destruction without a preceding Unbind, which would leave the warnings set holding a
// pointer to a dead observer.
BindingVictoryPoints::~BindingVictoryPoints()
{
    StopObserving();
}

// Keeps a running maximum and drops the leader on a tie. Scores 300, 500, 500, 0, 0, 0 make team 1
// the leader at the first 500, and the second 500 resets it to -1; a later 600 would lead again.
// The maximum starts at 0, so scores that are all 0 count as a tie.
int32_t BindingVictoryPoints::FindLeader(const std::array<int32_t, kTeams>& scores)
{
    int32_t maximum = 0;
    int32_t leader = -1;
    for (int32_t team = 0; team < kTeams; ++team)
    {
        const int32_t score = scores[static_cast<size_t>(team)];
        if (score > maximum)
        {
            maximum = score;
            leader = team;
        }
        else if (score == maximum)
        {
            leader = -1;
        }
    }
    return leader;
}

// Divides the smaller score by the larger, which keeps the frame within 0 to 200. Own 100 against
// enemy 50 gives 50; own 50 against enemy 100 gives 200 - 50 = 150. Fractions are cut off, not
// rounded.
int32_t BindingVictoryPoints::BarFrame(float own, float enemy)
{
    if (own == enemy)
    {
        return kBalancedFrame;
    }
    if (own > enemy)
    {
        return static_cast<int32_t>(enemy / own * 100.0f);
    }
    return static_cast<int32_t>(200.0f - own / enemy * 100.0f);
}

bool BindingVictoryPoints::IsFreeForAll()
{
    return (static_cast<uint32_t>(m_source->GetGameType()) & kFreeForAllGameTypes) != 0;
}

// More than a test: it also sets m_localTeam and rebuilds m_points, so it has to run before Bind,
// which sends the number of points, and before Update, which walks them.
bool BindingVictoryPoints::IsActive(const BindingUpdateContext& context)
{
    if ((static_cast<uint32_t>(m_source->GetGameType()) & kNoPointGameTypes) != 0)
    {
        return false;
    }
    if (const ModPlayer* player = context.GetLocalPlayer())
    {
        m_localTeam = m_source->GetTeam(player->GetID());
    }
    else
    {
        // Without a local player the side comes from the match slot: slots 0 to 3 give team 0,
        // slot 4 and up team 1. A replay gives team 0 whatever the slot.
        m_localTeam = !m_source->IsWatchingReplay() && m_source->GetLocalSlotIndex() >= 4 ? 1 : 0;
    }
    m_points.clear();
    for (const uint32_t id : m_source->FindVictoryPoints(context.GetWorld()))
    {
        // The unknown team differs from the neutral value and from teams 0 to 5, so the first
        // Update that finds such a holder sees a change and sends the counts.
        m_points.push_back({id, kUnknownTeam});
    }
    return !m_points.empty();
}

bool BindingVictoryPoints::Bind()
{
    const bool freeForAll = IsFreeForAll();
    if (SFMovie* panel = FindPanel())
    {
        SFCallInvoke(panel, "SetVPCount", {Number(static_cast<double>(m_points.size()))});
        SFCallInvoke(panel, "Receive_SelectPanelType", {GFxValue::MakeBool(freeForAll)});
        if (freeForAll)
        {
            for (const auto& player : m_source->GetPlayers())
            {
                const int32_t team = m_source->GetTeam(player.first);
                // The panel has places for teams 0 to 5 only; this also drops players whose team
                // is the neutral value 10000.
                if (team >= 0 && team < kTeams)
                {
                    SFCallInvoke(panel, "Receive_SetFFATeamVisible", {Number(team)});
                }
            }
            SetFFATooltips(panel);
            SetFFAMaxTickets(panel);
            SFCallInvoke(panel, "Receive_InitializeFFAUIElements", {});
        }
    }
    // Leaves any earlier set first. Otherwise a second Bind would overwrite m_observed while the
    // old set still held this observer, with no way left to unregister from it.
    StopObserving();
    if (std::shared_ptr<UIWarnings> warnings = m_source->GetWarnings())
    {
        warnings->AddObserver(this);
        m_observed = std::move(warnings);
    }
    if (FindWidget(Dictionary::Instance().GetKey("/vp_panel_mc/bar"), m_bar) && m_bar != nullptr)
    {
        m_bar->SetFrame(kBalancedFrame, false);
    }
    return true;
}

void BindingVictoryPoints::Unbind()
{
    if (SFMovie* panel = FindPanel();
        panel != nullptr && panel->HasMovieView() && panel->IsVisible())
    {
        panel->SetVisibleQuiet(false);
        panel->OnVisibilityChanged();
    }
    // Outside the panel check, so the registration ends even when the movie is already gone.
    StopObserving();
    Binding::Unbind();
}

// The shared pointer keeps the set alive up to the removal, and resetting it makes a repeated call
// do nothing, as when the destructor follows Unbind.
void BindingVictoryPoints::StopObserving()
{
    if (m_observed != nullptr)
    {
        m_observed->RemoveObserver(this);
        m_observed.reset();
    }
}

// Recounts the points from scratch at each call but calls the panel only when at least one holder
// differs from the one remembered in m_points.
void BindingVictoryPoints::Update(const BindingUpdateContext& context)
{
    SFMovie* panel = FindPanel();
    if (panel == nullptr)
    {
        return;
    }
    const bool freeForAll = IsFreeForAll();
    int32_t own = 0;
    int32_t enemy = 0;
    std::array<int32_t, kTeams> counts{};
    bool changed = false;
    for (VictoryPoint& point : m_points)
    {
        int32_t team = kNeutralTeam;
        if (!m_source->FindHolderTeam(context.GetWorld(), point.entityId, team))
        {
            continue;
        }
        // In a team game with local team 0, points held by team 0, team 1 and nobody give own 1
        // and enemy 1; the unheld point adds to neither.
        if (freeForAll && team != kNeutralTeam)
        {
            if (team >= 0 && team < kTeams)
            {
                ++counts[static_cast<size_t>(team)];
            }
        }
        else if (team == m_localTeam)
        {
            ++own;
        }
        else if (team != kNeutralTeam)
        {
            ++enemy;
        }
        if (team != point.ownerTeam)
        {
            point.ownerTeam = team;
            changed = true;
        }
    }
    if (!changed)
    {
        return;
    }
    if (freeForAll)
    {
        // Sends the count of each of the six teams, zeros included, so a team that has just lost
        // its last point is set back to 0.
        for (int32_t team = 0; team < kTeams; ++team)
        {
            SFCallInvoke(panel, "Receive_SetFFAVPCount",
                         {Number(team), Number(counts[static_cast<size_t>(team)])});
        }
        return;
    }
    SFCallInvoke(panel, "SetTeamVPCount", {Number(0), Number(own)});
    SFCallInvoke(panel, "SetTeamVPCount", {Number(1), Number(enemy)});
}

// Takes the team from the warning's name; warnings with other names are ignored. It runs when the
// observed set reports a change, independently of Update.
void BindingVictoryPoints::OnWarningChanged(const UIWarnings::Warning& warning)
{
    SFMovie* panel = FindPanel();
    if (panel == nullptr)
    {
        return;
    }
    int32_t index = -1;
    for (int32_t i = 0; i < kTeams; ++i)
    {
        if (EqualsIgnoringCase(warning.name, kTeamWarnings[i]))
        {
            index = i;
            break;
        }
    }
    if (index < 0)
    {
        return;
    }
    const std::u16string& text = warning.text.GetText();
    if (IsFreeForAll())
    {
        // Stored before the arrow is updated, because UpdateLeaderArrow works out the leader from
        // m_ffaScores.
        m_ffaScores[static_cast<size_t>(index)] = warning.number;
        UpdateLeaderArrow(panel);
        SFCallInvoke(panel, "SetTeamScore_FFA",
                     {Number(index), Number(warning.number), GFxValue::MakeStringW(text.c_str())});
        return;
    }
    // The panel knows sides, not teams: 0 is the local team and 1 any other, as in SetTeamVPCount.
    // With local team 1, "vp_team2" goes to side 0 and "vp_team1" to side 1.
    SFCallInvoke(panel, "SetTeamScore",
                 {Number(index != m_localTeam ? 1 : 0), Number(warning.number),
                  GFxValue::MakeStringW(text.c_str())});
    // The factor cancels out in BarFrame, which uses only the ratio: 250 against 500 becomes 50
    // against 100, frame 150 when the local team has the 250.
    const float score = static_cast<float>(warning.number) * 0.2f;
    if (index == m_localTeam)
    {
        m_ownScore = score;
    }
    else
    {
        m_enemyScore = score;
    }
    // Keeps to BarFrame's precondition. A side whose score falls to 0 leaves the bar at its last
    // frame.
    if (m_bar != nullptr && m_ownScore > 0.0f && m_enemyScore > 0.0f)
    {
        m_bar->SetFrame(BarFrame(m_ownScore, m_enemyScore), false);
    }
}

// Joins the names of each team's players with line breaks, in player order. A team without players
// still gets its call, with an empty text.
void BindingVictoryPoints::SetFFATooltips(SFMovie* panel)
{
    const auto players = m_source->GetPlayers();
    for (int32_t team = 0; team < kTeams; ++team)
    {
        std::u16string names;
        bool first = true;
        for (const auto& [id, name] : players)
        {
            if (m_source->GetTeam(id) != team)
            {
                continue;
            }
            if (!first)
            {
                names += u"\n";
            }
            names += name;
            first = false;
        }
        SFCallInvoke(panel, "Receive_SetFFATooltips",
                     {Number(team), GFxValue::MakeStringW(names.c_str())});
    }
}

void BindingVictoryPoints::SetFFAMaxTickets(SFMovie* panel)
{
    SFCallInvoke(panel, "Receive_SetFFAMaxTickets", {Number(m_source->GetMaxTickets())});
}

// Without a single leader the panel receives -1.
void BindingVictoryPoints::UpdateLeaderArrow(SFMovie* panel)
{
    SFCallInvoke(panel, "Receive_ChangeLeaderArrowPosition", {Number(FindLeader(m_ffaScores))});
}

// Null without a movie manager, a positive movie id or a movie in the layer, so callers check the
// result before using it.
SFMovie* BindingVictoryPoints::FindPanel()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(kPanelSlot);
    return manager != nullptr && id > 0 ? manager->FindMovieInLayer(id, kLayer) : nullptr;
}
