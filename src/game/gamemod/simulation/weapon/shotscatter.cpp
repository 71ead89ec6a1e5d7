/*
 * Spreads shots around an aim point and finds the entities that such a spread may reach.
 * ComputeScatter turns the settings and the range into an angle and a distance band, and both the
 * impact calculation and the zone query build on it, so a change there moves them together. The
 * impact path draws a yaw, then a tilt or a distance, and finally settles the point against the
 * terrain. With burst patterns on, a counter held by the caller chooses a slice of the spread and
 * is advanced after each impact. The zone query draws nothing and leaves the bracket as it is.
 */
#include "game/gamemod/simulation/weapon/shotscatter.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/math/scalar.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/fourletterid.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr FourLetterID kRandYaw{0x50524A52u};
constexpr FourLetterID kRandTiltChance{0x53435443u};
constexpr FourLetterID kRandTiltAngle{0x53435341u};
constexpr FourLetterID kRandAirTilt{0x53435354u};
constexpr FourLetterID kRandGroundBracket{0x53435352u};
constexpr FourLetterID kRandDistance{0x53435344u};
constexpr FourLetterID kRandBracketChange{0x53435342u};
constexpr uint32_t kTerrainHeightFlags = 7;
const Math::Vector3f kUp{0.0f, 1.0f, 0.0f};

float Rand(FourLetterID id)
{
    // Without a world each draw is 0, the low end of its range and not the middle, so the yaw
    // becomes angleOffset - angle / 2.
    return g_World != nullptr ? g_World->GetRand(id) : 0.0f;
}

// Turned about the vertical axis, in the sense of the impact's yaw.
Math::Vector3f Yaw(const Math::Vector3f& dir, float angle)
{
    const float c = Numbrel::Cos(angle);
    const float s = Numbrel::Sin(angle);
    return {dir.x * c + dir.z * s, dir.y, dir.z * c - dir.x * s};
}

// Turned by `degrees` about the horizontal axis across it, so that a positive angle raises it.
Math::Vector3f Tilt(const Math::Vector3f& dir, float radians)
{
    // The angle goes on unconverted, so callers holding degrees multiply by kDegreesToRadians
    // first. A vertical direction has no horizontal axis across it; the zero cross product is
    // caught before it is normalized.
    const Math::Vector3f axis = Math::Cross(dir, kUp);
    if (Math::LengthSq(axis) <= 0.0f)
    {
        return dir;
    }
    return RotateAboutAxis(dir, Math::Normalized(axis), radians);
}

// The tilt settings do not count here: a record with only a tilt chance set still scatters
// nothing.
bool ScattersNothing(const ScatterSettings& settings)
{
    return settings.angleScatter == 0.0f && settings.distanceScatterRatio == 0.0f &&
           settings.distanceScatterMax == 0.0f;
}
}  // namespace

// Rodrigues' rotation, with the angle in radians. The axis must have unit length, or the cross and
// along terms scale the result as well as turning it.
Math::Vector3f RotateAboutAxis(const Math::Vector3f& vector, const Math::Vector3f& axis,
                               float angle)
{
    const float c = Numbrel::Cos(angle);
    const float s = Numbrel::Sin(angle);
    const Math::Vector3f cross = Math::Cross(axis, vector);
    const float along = Math::Dot(axis, vector) * (1.0f - c);
    return vector * c + cross * s + axis * along;
}

ScatterResult ComputeScatter(const ScatterSettings& settings, float distance, bool inFog,
                             int32_t bracket)
{
    ScatterResult result;
    result.angle = settings.angleScatter * kDegreesToRadians;
    if (inFog)
    {
        result.angle *= settings.fowAngleMultiplier;
    }
    float scatter = settings.distanceScatterRatio * distance;
    if (inFog)
    {
        scatter *= settings.fowDistanceMultiplier;
    }
    // The cap at the distance keeps the near edge from passing behind the shooter while the offset
    // is not negative. Example: distance 40, ratio 0.25 and maximum 8 give 10, capped to 8; an
    // offset of 0.5 then shifts the band by 4, to 36 to 52.
    scatter = std::min(scatter, distance);
    scatter = std::min(scatter, settings.distanceScatterMax);
    result.distanceScatter = scatter;
    const float offset = settings.distanceScatterOffset * scatter;
    result.minDistance = distance + offset - scatter;
    result.maxDistance = distance + offset + scatter;
    if (settings.burstPatternEnable)
    {
        // The settings reader never leaves 0 brackets; a record made in code is held the same.
        const float count = static_cast<float>(std::max(settings.groundBracketCount, 1));
        if (settings.patternDirectionForward)
        {
            // The band ends at the bracket's far edge, (|b| + 1)^2 / c^2 of the full band, as
            // the impacts place it. With the signed counter the returning half of the sweep
            // would end the band short of its own impacts.
            const float next = static_cast<float>(std::abs(bracket) + 1);
            result.maxDistance =
                result.minDistance + 2.0f * scatter * (next * next) / (count * count);
        }
        else
        {
            // The angle is shared among the brackets and the offset steps down by one share for
            // each. With 0.3 radians and 3 brackets, the shares are 0.1 wide and the offsets 0.15,
            // 0.05 and -0.05. The offset must be worked out before the angle is divided.
            result.angleOffset =
                result.angle / 2.0f - result.angle * static_cast<float>(std::abs(bracket)) / count;
            result.angle = result.angle / count;
        }
    }
    return result;
}

// False means no scatter was applied: grounded and the counter stay untouched, and impact is
// written only when the origin equals the aim. That equality test also guards the division by the
// distance.
bool ComputeScatterImpact(const Math::Vector3f& aim, const ScatterSettings& settings, bool inFog,
                          const Math::Vector3f& origin, int32_t& bracketCounter, bool& grounded,
                          Math::Vector3f& impact, bool snapToGround, bool verticalScatter)
{
    if (ScattersNothing(settings))
    {
        return false;
    }
    if (origin == aim)
    {
        impact = aim;
        return false;
    }
    const float distance = Math::Length(aim - origin);
    Math::Vector3f dir = (aim - origin) * (1.0f / distance);
    const ScatterResult scatter = ComputeScatter(settings, distance, inFog, bracketCounter);
    const float dS = scatter.distanceScatter;

    const float yaw = Rand(kRandYaw) * scatter.angle + scatter.angleOffset - scatter.angle / 2.0f;
    dir = Yaw(dir, yaw);
    if (verticalScatter)
    {
        const float vertical = Rand(kRandYaw) * scatter.angle - scatter.angle / 2.0f;
        dir = Tilt(dir, vertical);
    }

    float draw = 0.0f;
    const float tiltRange = settings.maxTiltAngle - settings.minTiltAngle;
    if (!settings.burstPatternEnable)
    {
        // The tilt chance is drawn only without vertical scatter.
        const bool tilted = !verticalScatter && Rand(kRandTiltChance) < settings.tiltScatterChance;
        if (tilted)
        {
            const float tilt = settings.minTiltAngle + Rand(kRandTiltAngle) * tiltRange;
            dir = Tilt(dir, tilt * kDegreesToRadians);
            // A tilted shot lands past the aim, between dS and tiltMaxDistance further on, and may
            // stay in the air because snapping is switched off for it.
            draw = dS + Rand(kRandDistance) * (settings.tiltMaxDistance - dS);
            snapToGround = false;
        }
        else
        {
            draw = (2.0f * Rand(kRandDistance) - 1.0f) * dS;
        }
    }
    else
    {
        const int32_t b = std::abs(bracketCounter);
        const int32_t g = settings.groundBracketCount;
        const int32_t a = settings.airBracketCount;
        if (b >= g && a >= 1)
        {
            // Air brackets follow the ground ones and widen quadratically. With 2 of them, the
            // first covers the lowest quarter of the tilt range and the second the rest.
            const float k = static_cast<float>(b - g);
            const float airs = static_cast<float>(a) * static_cast<float>(a);
            const float lo = k * k / airs;
            const float width = (k + 1.0f) * (k + 1.0f) / airs - lo;
            const float tilt =
                (lo + Rand(kRandAirTilt) * width) * tiltRange + settings.minTiltAngle;
            dir = Tilt(dir, tilt * kDegreesToRadians);
            draw = dS + Rand(kRandDistance) * (settings.tiltMaxDistance - dS);
        }
        else if (g >= 1)
        {
            if (settings.patternDirectionForward)
            {
                const float grounds = static_cast<float>(g) * static_cast<float>(g);
                const float bf = static_cast<float>(b);
                const float lo = bf * bf / grounds;
                const float width = (bf + 1.0f) * (bf + 1.0f) / grounds - lo;
                // The same squared edges as in ComputeScatter. With 3 ground brackets, bracket 1
                // spans 1/9 to 4/9 of the band, so draw runs from -7/9 to -1/9 of dS.
                draw = (2.0f * (lo + Rand(kRandGroundBracket) * width) - 1.0f) * dS;
            }
            else
            {
                draw = Rand(kRandGroundBracket) * dS;
            }
        }
        if (Rand(kRandBracketChange) > settings.delayBracketChangeChance)
        {
            ++bracketCounter;
            if (bracketCounter >= g + a)
            {
                // Wrapping to a negative value makes the absolute bracket sweep back. With g + a =
                // 4 the brackets run 0, 1, 2, 3, 3, 2, 1, 0.
                bracketCounter = 1 - g - a;
            }
        }
    }

    impact = origin + dir * (distance + settings.distanceScatterOffset * dS + draw);
    const float height = g_World != nullptr ? g_World->GetCollisionSystem().QueryTerrainHeight(
                                                  impact.x, impact.z, kTerrainHeightFlags)
                                            : 0.0f;
    impact.y = std::max(impact.y, height);
    // An impact less than 0.5 above the terrain still counts as a ground hit: over terrain at 10,
    // 10.4 drops to 10 while 10.5 stays airborne.
    if (!snapToGround && impact.y - height >= 0.5f)
    {
        grounded = false;
    }
    else
    {
        impact.y = height;
        grounded = true;
    }
    return true;
}

// True means that the zone applies, even if out is empty, as when the shooter stands on the aim
// point. The fog multipliers are never used here.
bool CollectEntitiesInScatterZone(const Math::Vector3f& aim, const ScatterSettings& settings,
                                  const Target& shooter, uint32_t queryMask, int32_t bracket,
                                  const Entity* excluded, EntityGroupTemp& out)
{
    out.clear();
    if (shooter.GetKind() != Target::TK_Entity && shooter.GetKind() != Target::TK_Position)
    {
        return false;
    }
    if (ScattersNothing(settings))
    {
        return false;
    }
    const Math::Vector3f shooterPos = shooter.GetPosition();
    if (shooterPos == aim)
    {
        return true;
    }
    const float distance = Math::Length(aim - shooterPos);
    Math::Vector3f dir = (aim - shooterPos) * (1.0f / distance);
    const ScatterResult scatter = ComputeScatter(settings, distance, false, bracket);
    float angle = scatter.angle;
    if (angle * distance < 3.0f)
    {
        // Keeps the sector at least 3 units wide at the aim distance; at distance 10 the angle is
        // at least 0.3 radians.
        angle = 3.0f / distance;
    }
    if (scatter.angleOffset != 0.0f)
    {
        dir = Yaw(dir, scatter.angleOffset);
    }
    const float half = angle / 2.0f;
    const Math::Vector3f centre = aim + dir * ((scatter.maxDistance - scatter.minDistance) *
                                               settings.distanceScatterOffset / 2.0f);
    const Math::Vector3f corner = shooterPos + Yaw(dir, half) * scatter.maxDistance;
    // The sphere reaches the sector's far corner and only gathers candidates; the loop below tests
    // each against the distance band and the half angle.
    const float radius = Math::Length(corner - centre);
    if (g_World == nullptr)
    {
        return true;
    }
    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    g_World->GetCollisionSystem().QueryEntities(Math::Spheref{centre, radius}, queryMask, hits,
                                                excluded);
    const float minSq = scatter.minDistance * scatter.minDistance;
    const float maxSq = scatter.maxDistance * scatter.maxDistance;
    for (const CollisionSystem::Hit& hit : hits)
    {
        const Math::Vector3f toEntity = hit.entity->GetPosition() - shooterPos;
        const float distSq = Math::LengthSq(toEntity);
        // An entity exactly at the shooter's position has no direction and would divide by zero
        // below, even when the band starts at 0.
        if (distSq < minSq || distSq > maxSq || distSq <= 0.0f)
        {
            continue;
        }
        // Rounding can push the dot product of two unit vectors slightly past 1, outside the
        // domain of the arc cosine.
        const float cosine =
            std::clamp(Math::Dot(dir, toEntity * (1.0f / Math::SqrtF(distSq))), -1.0f, 1.0f);
        if (Numbrel::Fabs(Numbrel::Acos(cosine)) <= half)
        {
            out.push_back(hit.entity);
        }
    }
    return true;
}
