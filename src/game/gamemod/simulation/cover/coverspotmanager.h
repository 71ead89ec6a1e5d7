#pragma once

// The world's cover spots as the squad movement asks for them: the best object cover spots and
// terrain cover spots within a radius, ranked by a caller's predicate (safety first, then
// nearness). An implementation gathers the candidates, lets the predicate score each and ranks
// the scored ones with RankCandidates. Without an installed manager there is no cover search.
// Simulation thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

class CRCBlock;

// One spot to take cover at. Type 2 means no cover; an open-ground stop has type 0.
struct CoverSpot
{
    static constexpr int32_t kNoCover = 2;

    int32_t type = kNoCover;
    Math::Vector2f position{0.0f, 0.0f};  // x, z
    int32_t coverID = -1;                 // the cover type of the spot
    bool facingAway = false;
    uint32_t objectEntityID = 0;  // the object giving the cover, 0 for terrain and open ground

    // The section "CoverSpot": "Type", "Pos", "CoverID", "FacingAway", "ObjectID".
    void GetSyncToken(CRCBlock& block) const;
};

class CoverSpotManager
{
public:
    // What a predicate gives a candidate: its safety class and its rank value within the class.
    struct Score
    {
        float safety = 0.0f;
        float value = 0.0f;
    };
    class ComparePred
    {
    public:
        virtual ~ComparePred() = default;
        // Scores a candidate; false when the candidate is not usable.
        virtual bool Score(const CoverSpot& candidate, uint32_t reservingEntityID,
                           CoverSpotManager::Score& out) const = 0;
        virtual bool IsBetter(const CoverSpotManager::Score& a,
                              const CoverSpotManager::Score& b) const = 0;
    };

    // A spot of a scored search as gathered: the spot (its type, position, cover type and
    // object), the id of the entity that reserved its cell (0 free), the slope facing of a
    // terrain cell ((0, 0) none) and its index in the gathered order.
    struct Candidate
    {
        CoverSpot spot;
        uint32_t reservedBy = 0;
        Math::Vector2f facing{0.0f, 0.0f};
        uint32_t index = 0;
    };
    // The scored searches' predicates. Evaluate accepts a candidate and fills its score block
    // (two floats whose meaning is the predicate's own); IsBetter is a strict weak order over
    // accepted candidates, A before B.
    class ObjectComparePred
    {
    public:
        virtual ~ObjectComparePred() = default;
        virtual bool Evaluate(const Candidate& candidate, Score& score) const = 0;
        virtual bool IsBetter(const Candidate& a, const Score& scoreA, const Candidate& b,
                              const Score& scoreB) const = 0;
    };
    class TerrainComparePred
    {
    public:
        virtual ~TerrainComparePred() = default;
        // `facingAway` goes to the result's CoverSpot::facingAway.
        virtual bool Evaluate(const Candidate& candidate, Score& score, bool& facingAway) const = 0;
        virtual bool IsBetter(const Candidate& a, const Score& scoreA, const Candidate& b,
                              const Score& scoreB) const = 0;
    };

    virtual ~CoverSpotManager() = default;

    // The best `count` spots within `radius` of the centre (x, z), best first; false when none.
    virtual bool FindObjectCoverSpots(const Math::Vector2f& centre, float radius,
                                      const ComparePred& pred, size_t count,
                                      std::vector<CoverSpot>& out) const = 0;
    virtual bool FindTerrainCoverSpots(const Math::Vector2f& centre, float radius,
                                       const ComparePred& pred, size_t count,
                                       std::vector<CoverSpot>& out) const = 0;

    // The scored searches: every gathered candidate the predicate accepts, ordered by it (equal
    // ones in gathered order), the best `count` appended to `out`; false when none.
    bool FindObjectCoverSpots(const Math::Vector2f& centre, float radius,
                              const ObjectComparePred& pred, size_t count,
                              std::vector<CoverSpot>& out) const;
    bool FindTerrainCoverSpots(const Math::Vector2f& centre, float radius,
                               const TerrainComparePred& pred, size_t count,
                               std::vector<CoverSpot>& out) const;
    // The candidates of the scored searches within `radius` of the centre, in the
    // implementation's fixed order (indices from 0); none by default.
    virtual void GatherObjectCandidates(const Math::Vector2f& centre, float radius,
                                        std::vector<Candidate>& out) const;
    virtual void GatherTerrainCandidates(const Math::Vector2f& centre, float radius,
                                         std::vector<Candidate>& out) const;

    // The terrain cover type at the position (x, z); -1 where none is known.
    virtual int32_t GetCoverTypeAt(const Math::Vector2f& position) const;
    // The direction (x, z) a steep terrain slope faces at the position, (0, 0) for none; false
    // where nothing is known (the default).
    virtual bool GetSlopeFacing(const Math::Vector2f& position, Math::Vector2f& direction) const;

    // Object cover spots: the cover objects add and remove their own (cover/objcoverext.h). A
    // spot of the object `entityID` at the world position (x, z); false, nothing kept, where the
    // manager keeps no spots. Nothing by default.
    virtual bool AddObjectSpot(uint32_t entityID, const Math::Vector2f& position,
                               int32_t coverType);
    // Removes every spot of the object kept within `reach` of the position its spots were added
    // at, the others keeping their order. Nothing by default.
    virtual void RemoveObjectSpots(const Math::Vector2f& position, float reach, uint32_t entityID);
    virtual size_t GetObjectSpotCount() const { return 0; }

    // Scores the candidates in their gathered order and keeps the best `count`, best first.
    // Candidates the predicate ranks equal keep their gathered order (as a stable sort would), so
    // every machine picks the same spot. The reserving id of each candidate is in `reservedBy`.
    static void RankCandidates(const std::vector<CoverSpot>& candidates,
                               const std::vector<uint32_t>& reservedBy, const ComparePred& pred,
                               size_t count, std::vector<CoverSpot>& out);

    // The installed manager (not owned; null: none).
    static void Install(CoverSpotManager* manager);
    static CoverSpotManager* Installed();
};
