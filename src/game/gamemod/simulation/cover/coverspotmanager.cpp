#include "game/gamemod/simulation/cover/coverspotmanager.h"

#include <algorithm>
#include <utility>

#include "engine/util/crc/synccheck.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/syncvectors.h"

namespace
{
CoverSpotManager* g_coverSpotManager = nullptr;
}  // namespace

void CoverSpot::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("CoverSpot");
    static const Dictionary::Key s_type = keyedCRCEntry::s_dictionary.GetKey("Type");
    static const Dictionary::Key s_pos = keyedCRCEntry::s_dictionary.GetKey("Pos");
    static const Dictionary::Key s_cover = keyedCRCEntry::s_dictionary.GetKey("CoverID");
    static const Dictionary::Key s_away = keyedCRCEntry::s_dictionary.GetKey("FacingAway");
    static const Dictionary::Key s_object = keyedCRCEntry::s_dictionary.GetKey("ObjectID");
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_type, type);
    AddCRCVector(block, s_pos, position);
    AddCRCValues(block, CRCField{s_cover, coverID}, CRCField{s_away, facingAway},
                 CRCField{s_object, objectEntityID});
    PopCRCSection(block);
}

int32_t CoverSpotManager::GetCoverTypeAt(const Math::Vector2f& /*position*/) const
{
    return -1;
}

bool CoverSpotManager::GetSlopeFacing(const Math::Vector2f& /*position*/,
                                      Math::Vector2f& direction) const
{
    direction = Math::Vector2f{0.0f, 0.0f};
    return false;
}

void CoverSpotManager::RankCandidates(const std::vector<CoverSpot>& candidates,
                                      const std::vector<uint32_t>& reservedBy,
                                      const ComparePred& pred, size_t count,
                                      std::vector<CoverSpot>& out)
{
    // The best `count` scored so far, best first. A candidate goes after every kept one it does
    // not beat, so candidates ranked equal keep their gathered order: the same spots, in the same
    // order, as a stable sort of all the scored ones would give, with no sort buffer to allocate.
    ScratchVector<std::pair<Score, size_t>> best;  // lent: squads search cover as they move
    for (size_t k = 0; k < candidates.size() && count > 0; ++k)
    {
        Score score;
        const uint32_t reserving = k < reservedBy.size() ? reservedBy[k] : 0;
        if (!pred.Score(candidates[k], reserving, score))
        {
            continue;
        }
        const auto at = std::upper_bound(best.begin(), best.end(), score,
                                         [&pred](const Score& a, const std::pair<Score, size_t>& b)
                                         { return pred.IsBetter(a, b.first); });
        if (static_cast<size_t>(at - best.begin()) >= count)
        {
            continue;
        }
        best.Get().insert(at, std::make_pair(score, k));
        if (best.size() > count)
        {
            best.Get().pop_back();
        }
    }
    for (const std::pair<Score, size_t>& kept : best)
    {
        out.push_back(candidates[kept.second]);
    }
}

namespace
{
struct Scored
{
    const CoverSpotManager::Candidate* candidate;
    CoverSpotManager::Score score;
    bool facingAway;
};

// The candidates `evaluate` accepts, ordered by the predicate (equal ones keep their gathered
// order); the best `count` appended. True when any was.
template <class Pred, class Evaluate>
bool AppendBest(const std::vector<CoverSpotManager::Candidate>& candidates, const Pred& pred,
                const Evaluate& evaluate, size_t count, std::vector<CoverSpot>& out)
{
    ScratchVector<Scored> scored;  // lent: squads search cover as they move
    for (const CoverSpotManager::Candidate& candidate : candidates)
    {
        Scored entry{&candidate, {}, false};
        if (evaluate(candidate, entry))
        {
            scored.push_back(entry);
        }
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [&pred](const Scored& a, const Scored& b)
                     { return pred.IsBetter(*a.candidate, a.score, *b.candidate, b.score); });
    const size_t before = out.size();
    for (size_t k = 0; k < scored.size() && k < count; ++k)
    {
        out.push_back(scored[k].candidate->spot);
        out.back().facingAway = scored[k].facingAway;
    }
    return out.size() > before;
}
}  // namespace

bool CoverSpotManager::FindObjectCoverSpots(const Math::Vector2f& centre, float radius,
                                            const ObjectComparePred& pred, size_t count,
                                            std::vector<CoverSpot>& out) const
{
    ScratchVector<Candidate> candidates;  // lent: squads search cover as they move
    GatherObjectCandidates(centre, radius, candidates.Get());
    return AppendBest(
        candidates.Get(), pred,
        [&pred](const Candidate& candidate, Scored& entry)
        { return pred.Evaluate(candidate, entry.score); },
        count, out);
}

bool CoverSpotManager::FindTerrainCoverSpots(const Math::Vector2f& centre, float radius,
                                             const TerrainComparePred& pred, size_t count,
                                             std::vector<CoverSpot>& out) const
{
    ScratchVector<Candidate> candidates;  // lent: squads search cover as they move
    GatherTerrainCandidates(centre, radius, candidates.Get());
    return AppendBest(
        candidates.Get(), pred,
        [&pred](const Candidate& candidate, Scored& entry)
        { return pred.Evaluate(candidate, entry.score, entry.facingAway); },
        count, out);
}

void CoverSpotManager::GatherObjectCandidates(const Math::Vector2f& /*centre*/, float /*radius*/,
                                              std::vector<Candidate>& /*out*/) const
{
}

void CoverSpotManager::GatherTerrainCandidates(const Math::Vector2f& /*centre*/, float /*radius*/,
                                               std::vector<Candidate>& /*out*/) const
{
}

bool CoverSpotManager::AddObjectSpot(uint32_t /*entityID*/, const Math::Vector2f& /*position*/,
                                     int32_t /*coverType*/)
{
    return false;
}

void CoverSpotManager::RemoveObjectSpots(const Math::Vector2f& /*position*/, float /*reach*/,
                                         uint32_t /*entityID*/)
{
}

void CoverSpotManager::Install(CoverSpotManager* manager)
{
    g_coverSpotManager = manager;
}

CoverSpotManager* CoverSpotManager::Installed()
{
    return g_coverSpotManager;
}
