#include "game/gamemod/simulation/cover/coverspotmanager.h"

#include <algorithm>
#include <utility>

#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/states/syncvectors.h"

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

void CoverSpotManager::RankCandidates(const std::vector<CoverSpot>& candidates,
                                      const std::vector<uint32_t>& reservedBy,
                                      const ComparePred& pred, size_t count,
                                      std::vector<CoverSpot>& out)
{
    std::vector<std::pair<Score, size_t>> scored;
    scored.reserve(candidates.size());
    for (size_t k = 0; k < candidates.size(); ++k)
    {
        Score score;
        const uint32_t reserving = k < reservedBy.size() ? reservedBy[k] : 0;
        if (pred.Score(candidates[k], reserving, score))
        {
            scored.emplace_back(score, k);
        }
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [&pred](const std::pair<Score, size_t>& a, const std::pair<Score, size_t>& b)
                     { return pred.IsBetter(a.first, b.first); });
    for (size_t k = 0; k < scored.size() && k < count; ++k)
    {
        out.push_back(candidates[scored[k].second]);
    }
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
