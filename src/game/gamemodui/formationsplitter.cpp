/*
 * Splits one move-like command for several squads into one command per squad, each with its own
 * formation spot and start delay. SplitSquadCommand checks and unpacks the command, has the slots
 * laid out and sorts them; AssignSlots pairs squads with slots and returns the orders, which are
 * then packed and sent through the proxy one by one. The order of the slot list matters
 * throughout, because it decides which slot is served first and who in a close group leaves first.
 * The pathfinding tuning selects the pairing method and sets the delays.
 */
#include "game/gamemodui/formationsplitter.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/formation/destinationformationmanager.h"
#include "game/gamemod/simulation/formation/layoutdestinationformation.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/pathfindinginfo.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemodui/commandproxy.h"

// Keeps only the address of slots, so that vector must outlive the calculator. AssignSlots meets
// this by using a temporary within a single Solve call.
OptimalCostCalc::OptimalCostCalc(const std::vector<const Squad*>& squads,
                                 const std::vector<Math::Vector3f>& slots)
    : m_squads(squads), m_slots(&slots)
{
}

float OptimalCostCalc::Cost(uint32_t row, uint32_t column) const
{
    // Squared distances favour several medium walks over one long one. With squads at 0 and 1 and
    // slots at 1 and 2 on a line, moving each by 1 costs 1 + 1 = 2, while sending the first to 2
    // costs 4 + 0 = 4; plain distances would tie.
    return Math::LengthSq(GetSquadPosition(*m_squads[row]) - (*m_slots)[column]);
}

uint32_t OptimalCostCalc::Size() const
{
    // One number serves for rows and columns, so there must be as many slots as squads;
    // AssignSlots checks this first.
    return static_cast<uint32_t>(m_squads.size());
}

namespace FormationSplitter
{
Settings Settings::FromTuning()
{
    // Without pathfinding tuning the member defaults of Settings apply.
    Settings settings;
    if (const ModTuning::PathfindingInfo* tuning = GetPathfindingTuning())
    {
        settings.optimal = tuning->assignDestinationSpotsOptimal;
        settings.onPriority = tuning->assignDestinationSpotsOnPriority;
        // Clamped before the cast, since a negative value would wrap to a huge unsigned delay: -1
        // would become 4294967295 ticks.
        settings.staggerTicks = static_cast<uint32_t>(std::max(tuning->staggerBetweenSquadsInAGroup, 0));
        settings.staggerRadiusSquared = tuning->radiusToStaggerWithinSquared;
    }
    return settings;
}

namespace
{
// The squads of one assignment pass that stand close together leave one after the other.
class StaggerClusters
{
public:
    explicit StaggerClusters(const Settings& settings) : m_settings(settings) {}

    // Returns the start delay in ticks for a squad at this position and counts it in, so the order
    // of calls decides who waits. With 4 ticks and a squared radius of 9, squads at 0 and 2 on a
    // line get 0 and 4, and the centroid moves to 1. A squad at 4 is then 3 away; 9 is not below
    // 9, so it starts a new cluster with delay 0.
    uint32_t Take(const Math::Vector3f& position)
    {
        // Takes the first cluster in range, not the nearest one, so older clusters win where two
        // overlap.
        for (Cluster& cluster : m_clusters)
        {
            if (Math::LengthSq(cluster.centroid - position) < m_settings.staggerRadiusSquared)
            {
                cluster.count += 1.0f;
                // Running mean: the old centroid weighs count - 1 parts and the new position one
                // part, so member positions needn't be stored.
                cluster.centroid = cluster.centroid * ((cluster.count - 1.0f) / cluster.count) +
                                   position * (1.0f / cluster.count);
                return static_cast<uint32_t>(cluster.count - 1.0f) * m_settings.staggerTicks;
            }
        }
        m_clusters.push_back({position, 1.0f});
        return 0;
    }

private:
    struct Cluster
    {
        Math::Vector3f centroid;
        float count = 1.0f;
    };
    // A reference, so the settings must outlive the clusters; in AssignSlots they do.
    const Settings& m_settings;
    std::vector<Cluster> m_clusters;
};

float DistanceSq(const Squad* squad, const Math::Vector3f& point)
{
    return Math::LengthSq(GetSquadPosition(*squad) - point);
}

// The index of the squad nearest to the point among [first, last); the first on ties.
size_t Nearest(const std::vector<const Squad*>& squads, size_t first, size_t last,
               const Math::Vector3f& point)
{
    // Also the result for an empty range, where it is no valid pick; callers pass at least one
    // squad.
    size_t best = first;
    float bestDistance = std::numeric_limits<float>::max();
    for (size_t i = first; i < last; ++i)
    {
        const float distance = DistanceSq(squads[i], point);
        if (distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}
}  // namespace

// Tries the optimal pairing first, then one of two greedy ones, and sends squads still without a
// slot to the destination itself. The squad list is taken by value because it is reordered and
// used up along the way. Surplus slots stay empty.
std::vector<Order> AssignSlots(std::vector<const Squad*> squads,
                               const std::vector<Math::Vector3f>& slots,
                               const Math::Vector3f& destination, const Settings& settings)
{
    std::vector<Order> orders;
    // The delay is drawn at the moment the order is added, so orders must be sent in the sequence
    // in which squads should leave. Each pass has its own clusters, so delays count from 0 again
    // in the next pass.
    const auto send = [&orders](StaggerClusters& clusters, const Squad* squad,
                                const Math::Vector3f& point)
    { orders.push_back({squad, point, clusters.Take(GetSquadPosition(*squad))}); };
    if (!slots.empty())
    {
        if (settings.optimal && squads.size() < MathAlgo::HungarianMethod::kMaxSize &&
            squads.size() == slots.size())
        {
            StaggerClusters clusters(settings);
            MathAlgo::HungarianMethod::Assignment pairs;
            if (MathAlgo::HungarianMethod::Solve(OptimalCostCalc(squads, slots), pairs))
            {
                // The pairs are put back into slot order, so that delays follow the slot list as
                // they do in the greedy passes.
                std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b)
                                 { return a.second < b.second; });
                for (const auto& [row, column] : pairs)
                {
                    send(clusters, squads[row], slots[column]);
                }
                // Emptying the list is what skips the later passes. If Solve fails, the list is
                // still whole and a greedy pass takes over.
                squads.clear();
            }
        }
        if (!squads.empty() && settings.onPriority)
        {
            StaggerClusters clusters(settings);
            const size_t count = std::min(squads.size(), slots.size());
            for (size_t k = 0; k < count; ++k)
            {
                // Only the first count squads compete, so with three squads and two slots the
                // third never gets a slot, however near it stands. The rotation brings the chosen
                // squad to place k and keeps the others in order: A B C with C nearest becomes C A
                // B.
                const size_t nearest = Nearest(squads, k, count, slots[k]);
                std::rotate(squads.begin() + static_cast<std::ptrdiff_t>(k),
                            squads.begin() + static_cast<std::ptrdiff_t>(nearest),
                            squads.begin() + static_cast<std::ptrdiff_t>(nearest + 1));
            }
            for (size_t k = 0; k < count; ++k)
            {
                send(clusters, squads[k], slots[k]);
            }
            squads.erase(squads.begin(), squads.begin() + static_cast<std::ptrdiff_t>(count));
        }
        else if (!squads.empty())
        {
            StaggerClusters clusters(settings);
            for (size_t k = 0; k < slots.size() && !squads.empty(); ++k)
            {
                // Here all remaining squads compete for each slot, so distance rather than list
                // order decides who is left over when slots run short.
                const size_t nearest = Nearest(squads, 0, squads.size(), slots[k]);
                send(clusters, squads[nearest], slots[k]);
                squads.erase(squads.begin() + static_cast<std::ptrdiff_t>(nearest));
            }
        }
    }
    StaggerClusters clusters(settings);
    // Takes the squads left after the slots ran out, or all of them if the layout gave no slots.
    for (const Squad* squad : squads)
    {
        send(clusters, squad, destination);
    }
    return orders;
}
}  // namespace FormationSplitter

namespace
{
// A default action is split only without a facing; the other three codes are split either way.
bool IsSplitCode(uint32_t code, bool hasFacing)
{
    return code == SCMD_Move || code == SCMD_AttackMove || code == SCMD_Jump ||
           (!hasFacing && code == CMD_DefaultAction);
}
}  // namespace

// False means that nothing was sent and the command is still the caller's to handle. True means
// that the single orders stand in for it.
bool SplitSquadCommand(WorldCommand& command, bool hasFacing, CommandIssueProxy& proxy)
{
    if (command.GetReceiverCount() < 2 || g_World == nullptr ||
        !IsSplitCode(command.GetCommandID(), hasFacing))
    {
        return false;
    }
    Target destinationTarget;
    Target facingTarget;
    if (hasFacing)
    {
        DualTargetData data;
        if (!UnpackCommandDualTargetData(command, data))
        {
            return false;
        }
        destinationTarget = data.target;
        facingTarget = data.facing;
    }
    else if (!UnpackCommandSingleTarget(command, destinationTarget))
    {
        return false;
    }
    // Only a plain ground position is split; with any other kind of target the command stays
    // whole.
    if (destinationTarget.GetKind() != Target::TK_Position)
    {
        return false;
    }
    std::vector<const Squad*> squads;
    for (const WorldCommand::Receiver& receiver : command.GetReceivers())
    {
        const Squad* squad = receiver.type == WorldCommandReceiver::RT_Squad
                                 ? g_World->GetSquadFromID(receiver.id)
                                 : nullptr;
        // Receivers that aren't squads, unknown ids and squads without a controller take no slot.
        // One remaining squad is enough to go on, as the minimum of two applies to the receivers,
        // not to this list.
        if (squad != nullptr && squad->GetController() != nullptr)
        {
            squads.push_back(squad);
        }
    }
    if (squads.empty())
    {
        return false;
    }

    Math::Vector3f centre{0.0f, 0.0f, 0.0f};
    for (const Squad* squad : squads)
    {
        centre = centre + GetSquadPosition(*squad);
    }
    // The division needs the check for an empty list above.
    centre = centre * (1.0f / static_cast<float>(squads.size()));
    const Math::Vector3f destination = destinationTarget.GetPosition();
    Math::Vector3f direction = destination - centre;
    if (hasFacing)
    {
        const Target::Kind facingKind = facingTarget.GetKind();
        if (facingKind != Target::TK_None && facingKind != Target::TK_Player)
        {
            // A direction target already holds the vector; another target gives the way from the
            // destination to it: destination (10, 0, 0) and facing point (10, 0, 5) give (0, 0,
            // 5). With no target or a player target, the direction of travel stays.
            direction = facingKind == Target::TK_Direction ? facingTarget.GetKeptPosition()
                                                           : facingTarget.GetPosition() - destination;
        }
        // Covers a facing point on the destination itself, or squads already centred there, where
        // no direction can be derived.
        if (Math::LengthSq(direction) <= 0.0f)
        {
            direction = {0.0f, 0.0f, 1.0f};
        }
    }
    std::vector<Math::Vector3f> slots;
    LayoutDestinationFormation(squads, DestinationFormationManager::GetPattern(), direction,
                               destination, slots);
    // Farthest slot from the squads first, so the far spots are served first and, within a close
    // group, their squads leave with the shorter delays. Equally distant slots keep their layout
    // order.
    std::stable_sort(slots.begin(), slots.end(),
                     [&centre](const Math::Vector3f& a, const Math::Vector3f& b)
                     { return Math::LengthSq(a - centre) > Math::LengthSq(b - centre); });

    const std::vector<FormationSplitter::Order> orders = FormationSplitter::AssignSlots(
        squads, slots, destination, FormationSplitter::Settings::FromTuning());
    const bool queued = command.GetProcessType() == WorldCommand::PT_Queued;
    const Player* player = command.HasPlayer() ? g_World->GetPlayerFromID(command.GetPlayerID())
                                               : nullptr;
    Target facing;
    facing.SetDirection(direction);
    for (const FormationSplitter::Order& order : orders)
    {
        std::unique_ptr<WorldCommand> single =
            WorldDoCommandSquad(command.GetCommandID(), queued, player, *order.squad);
        // A squad whose command can't be made or packed is skipped, and the others still get
        // theirs.
        if (single == nullptr)
        {
            continue;
        }
        Target point;
        point.SetPosition(order.point);
        // The delay travels in the record's flag word. The facing is packed only if the original
        // command had one; otherwise the direction merely shaped the layout.
        const bool packed =
            hasFacing ? PackCustomData(*single, FlagDualTargetData{order.stagger, point, facing})
                      : PackCommandFlagTarget(*single, order.stagger, point);
        if (packed)
        {
            proxy.SendPrepared(std::move(single));
        }
    }
    return true;
}
