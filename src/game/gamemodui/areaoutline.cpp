#include "game/gamemodui/areaoutline.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/propertybags/areaoutlinearrowbag.h"
#include "game/gamemod/simulation/propertybags/areaoutlinecirclebag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "shared/userinterfaceproxies/renderproxy.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;
// Growth speeds up by this share of itself per second.
constexpr float kGrowthAcceleration = 10.0f;
// Rings at most this large fade in over their whole opening, larger ones over this radius.
constexpr float kSmallestFadingRadius = 5.0f;
constexpr float kFullOpacityRadius = 40.0f;
constexpr uint32_t kTerrainQueryFlags =
    CollisionSystem::QT_All | CollisionSystem::QT_Water;  // 7: terrain, walkable tops, water

// The ground under a corner: the world's terrain collision query; 0 without a world.
float WorldTerrainHeight(float x, float z)
{
    return g_World != nullptr
               ? g_World->GetCollisionSystem().QueryTerrainHeight(x, z, kTerrainQueryFlags)
               : 0.0f;
}

// The angle of a chord of `width` on a circle of `radius`: not a number when the chord is
// longer than the diameter.
float ChordAngle(float width, float radius)
{
    return std::acos(1.0f - width * width / (2.0f * radius * radius));
}

// Brings an angle into [0, 2 pi]; what is not finite becomes 0.
float WrapAngle(float angle)
{
    if (angle >= 0.0f && angle <= kTwoPi)
    {
        return angle;
    }
    if (!std::isfinite(angle))
    {
        return 0.0f;
    }
    angle = std::fmod(angle, kTwoPi);
    return angle < 0.0f ? angle + kTwoPi : angle;
}

constexpr float kRadiansPerDegree = 0.017453292f;
// Shorter ground directions count as none.
constexpr float kSmallestDirection = 1e-6f;
// The centre line of a firing arc keeps this much beyond its tail and base.
constexpr float kArcShaftMargin = 0.5f;
// The rays between an edge and the centre line: every tenth of the edge's angle, from nine
// tenths inwards.
constexpr int32_t kArcRays = 9;

float FirstWidth(const AreaOutlineElementList& list)
{
    return list.empty() ? 0.0f : list.front().sizeWidth;
}

// A texture of each name of an outline's list, and an empty vertex list for each.
void LoadOutlineTextures(const AreaOutlineTextureList& names, std::vector<Inv::RefBase>& textures,
                         std::vector<AreaOutlineVertexList>& vertexLists)
{
    textures.reserve(names.size());
    for (const std::string& name : names)
    {
        textures.push_back(MakeResourceRef(name.c_str()));
    }
    vertexLists.resize(textures.size());
}
}  // namespace

AreaOutlineCircle::AreaOutlineCircle(const PropertyBagGroup* group) : AreaOutline(group)
{
    const AreaOutlineCircleBag* bag = GetBag();
    if (bag == nullptr)
    {
        return;
    }
    LoadOutlineTextures(bag->textureList, m_textures, m_vertexLists);
}

const AreaOutlineCircleBag* AreaOutlineCircle::GetBag() const
{
    const PropertyBagGroup* group = GetGroup();
    return group != nullptr && group->GetType() == BGT_AreaOutlineCircle
               ? QueryAreaOutlineCircleBag(*group)
               : nullptr;
}

void AreaOutlineCircle::Update(float elapsedSeconds)
{
    for (AreaOutlineVertexList& list : m_vertexLists)
    {
        list.count = 0;
    }
    const AreaOutlineCircleBag* bag = GetBag();
    if (bag == nullptr)
    {
        return;
    }
    m_rotation = WrapAngle(m_rotation + bag->rotationRate * elapsedSeconds);
    if (m_currentRadius < m_targetRadius)
    {
        // The speed is never reset: the ring opens faster and faster, and grows on with the
        // speed it has when the target radius is raised.
        m_growthSpeed = m_growthSpeed * elapsedSeconds * kGrowthAcceleration + m_growthSpeed;
        m_currentRadius = std::min(m_currentRadius + m_growthSpeed, m_targetRadius);
    }
    LayOutElements(*bag, GetFadeAlpha());
}

float AreaOutlineCircle::GetFadeAlpha() const
{
    if (m_targetRadius > kSmallestFadingRadius && m_currentRadius < m_targetRadius)
    {
        return std::min(1.0f, m_currentRadius / std::min(m_targetRadius, kFullOpacityRadius));
    }
    return 1.0f;
}

// The elements go round in list order, each "count" times in a row, the list again and again
// until the next one would pass 2 pi. The spacing follows the target radius, the placement the
// radius reached. A ring that could never close is not laid at all: an element wider than the
// ring's diameter (its chord angle is not a number) or a list that adds no angle in a pass.
void AreaOutlineCircle::LayOutElements(const AreaOutlineCircleBag& bag, float alpha)
{
    float passAngle = 0.0f;
    for (const AreaOutlineElement& element : bag.elementList)
    {
        if (element.count > 0)
        {
            passAngle +=
                static_cast<float>(element.count) * ChordAngle(element.sizeWidth, m_targetRadius);
        }
    }
    if (!(passAngle > 0.0f))
    {
        return;
    }
    const OutlineTerrainHeight height = &WorldTerrainHeight;
    float covered = 0.0f;
    while (covered < kTwoPi)
    {
        for (const AreaOutlineElement& element : bag.elementList)
        {
            const float step = ChordAngle(element.sizeWidth, m_targetRadius);
            for (int32_t i = 0; i < element.count && covered < kTwoPi; ++i)
            {
                const float end = covered + step;
                // An angle too small to move the covered angle on would never end the ring.
                if (!(end < kTwoPi) || !(end > covered))
                {
                    covered = kTwoPi;
                    break;
                }
                // A negative index keeps its place on the ring but draws nothing, as does one
                // past the textures.
                if (element.textureIndex >= 0 &&
                    static_cast<size_t>(element.textureIndex) < m_vertexLists.size())
                {
                    AppendAreaOutlineSegment(
                        m_vertexLists[static_cast<size_t>(element.textureIndex)],
                        {element.sizeWidth, element.sizeHeight}, bag.elementAlignment,
                        m_currentRadius, m_centre, covered + step / 2.0f + m_rotation, alpha,
                        height);
                }
                covered = end;
            }
            if (!(covered < kTwoPi))
            {
                break;
            }
        }
    }
}

void AreaOutlineCircle::Render()
{
    RenderProxy::Data* proxy = RenderProxy::Instance();
    for (size_t i = 0; i < m_vertexLists.size(); ++i)
    {
        const AreaOutlineVertexList& list = m_vertexLists[i];
        RenderProxy::DrawTriangles(&m_textures[i], proxy, list.vertices.data(),
                                   static_cast<uint32_t>(list.count));
    }
}

AreaOutlineArrow::AreaOutlineArrow(const PropertyBagGroup* group, int32_t arcFlag, float range,
                                   float leftAngle, float rightAngle)
    : AreaOutline(group),
      m_arcFlag(arcFlag),
      m_range(range),
      m_leftAngle(leftAngle),
      m_rightAngle(rightAngle)
{
    const AreaOutlineArrowBag* bag = GetBag();
    if (bag == nullptr)
    {
        return;
    }
    LoadOutlineTextures(bag->textureList, m_textures, m_vertexLists);
}

const AreaOutlineArrowBag* AreaOutlineArrow::GetBag() const
{
    const PropertyBagGroup* group = GetGroup();
    // A group still loading has no bags to ask for yet: it draws nothing.
    return group != nullptr && group->GetType() == BGT_AreaOutlineArrow && group->IsLoadComplete()
               ? QueryAreaOutlineArrowBag(*group)
               : nullptr;
}

void AreaOutlineArrow::Update(float /*elapsedSeconds*/)
{
    for (AreaOutlineVertexList& list : m_vertexLists)
    {
        list.count = 0;
    }
    const AreaOutlineArrowBag* bag = GetBag();
    const float length = std::sqrt(m_direction.x * m_direction.x + m_direction.z * m_direction.z);
    if (bag == nullptr || !(length >= kSmallestDirection))
    {
        return;
    }
    // The segment layer turns its quads by the angle from +z towards +x.
    const float heading = std::atan2(m_direction.x / length, m_direction.z / length);
    if (m_arcFlag != 0 && !bag->shaftHeadElementList.empty() &&
        !bag->headSecondaryElementList.empty() && !bag->shaftTailElementList.empty())
    {
        LayOutArc(*bag, heading);
    }
    else
    {
        LayOutPlain(*bag, heading);
    }
}

// The elements go from the far end towards the origin, each "count" times in a row; the first
// that no longer fits ends the list. A negative texture index (or one past the textures) keeps
// its length but draws nothing.
void AreaOutlineArrow::LayOut(const AreaOutlineElementList& elements, float heading, float& length)
{
    const OutlineTerrainHeight height = &WorldTerrainHeight;
    for (const AreaOutlineElement& element : elements)
    {
        for (int32_t i = 0; i < element.count; ++i)
        {
            if (!(length - element.sizeWidth > 0.0f))
            {
                length = 0.0f;
                return;
            }
            if (element.textureIndex >= 0 &&
                static_cast<size_t>(element.textureIndex) < m_vertexLists.size())
            {
                AppendAreaOutlineSegment(m_vertexLists[static_cast<size_t>(element.textureIndex)],
                                         {element.sizeHeight, element.sizeWidth},
                                         AreaOutlineAnchor_Start, length - element.sizeWidth,
                                         m_origin, heading, 1.0f, height);
            }
            length -= element.sizeWidth;
        }
    }
}

void AreaOutlineArrow::LayOutShaft(const AreaOutlineElementList& shaft, float heading,
                                   float& length, float reserve)
{
    while (length > reserve)
    {
        const float before = length;
        LayOut(shaft, heading, length);
        // A pass that uses up nothing (no elements, counts or widths) would never end.
        if (!(length < before))
        {
            return;
        }
    }
}

void AreaOutlineArrow::LayOutArc(const AreaOutlineArrowBag& bag, float heading)
{
    const float tail = FirstWidth(bag.shaftTailElementList);
    const float shaft = FirstWidth(bag.shaftElementList);
    const float base = FirstWidth(bag.baseElementList);

    float length = m_range;
    LayOut(bag.headElementList, heading, length);
    LayOut(bag.shaftHeadElementList, heading, length);
    LayOutShaft(bag.shaftElementList, heading, length, tail + shaft + base + kArcShaftMargin);
    LayOut(bag.shaftTailElementList, heading, length);
    LayOut(bag.baseElementList, heading, length);

    for (const float angle : {m_leftAngle, -m_rightAngle})
    {
        const float edge = angle * kRadiansPerDegree;
        length = m_range;
        LayOut(bag.shaftHeadElementList, heading + edge, length);
        LayOutShaft(bag.shaftElementList, heading + edge, length, tail + base);
        LayOut(bag.shaftTailElementList, heading + edge, length);
        for (int32_t ray = kArcRays; ray >= 1; --ray)
        {
            length = m_range;
            LayOut(bag.headSecondaryElementList,
                   heading + edge * static_cast<float>(ray) / (kArcRays + 1.0f), length);
        }
    }
}

void AreaOutlineArrow::LayOutPlain(const AreaOutlineArrowBag& bag, float heading)
{
    float length = bag.unitFacingLength;
    if (!bag.baseElementList.empty() && !bag.headElementList.empty())
    {
        LayOut(bag.headElementList, heading, length);
        LayOutShaft(bag.shaftElementList, heading, length,
                    2.0f * FirstWidth(bag.shaftElementList) + FirstWidth(bag.baseElementList));
        LayOut(bag.baseElementList, heading, length);
        return;
    }
    LayOutShaft(bag.shaftElementList, heading, length, 0.0f);
}

void AreaOutlineArrow::Render()
{
    RenderProxy::Data* proxy = RenderProxy::Instance();
    for (size_t i = 0; i < m_vertexLists.size(); ++i)
    {
        const AreaOutlineVertexList& list = m_vertexLists[i];
        RenderProxy::DrawTriangles(&m_textures[i], proxy, list.vertices.data(),
                                   static_cast<uint32_t>(list.count));
    }
}

AreaOutline* CreateAreaOutline(const PropertyBagGroup* group, AreaOutlineList& list, int32_t flag,
                               float n1, float n2, float n3)
{
    if (group == nullptr)
    {
        return nullptr;
    }
    switch (group->GetType())
    {
        case BGT_AreaOutlineCircle:
            list.push_back(std::make_unique<AreaOutlineCircle>(group));
            break;
        case BGT_AreaOutlineArrow:
            list.push_back(std::make_unique<AreaOutlineArrow>(group, flag, n1, n2, n3));
            break;
        default:
            return nullptr;
    }
    return list.back().get();
}

void DestroyAreaOutline(AreaOutlineList& list, const AreaOutline* outline)
{
    const auto found = std::find_if(list.begin(), list.end(),
                                    [outline](const auto& kept)
                                    { return outline != nullptr && kept.get() == outline; });
    if (found != list.end())
    {
        list.erase(found);
    }
}

void DestroyAreaOutlineList(AreaOutlineList& list)
{
    for (std::unique_ptr<AreaOutline>& outline : list)
    {
        outline.reset();
    }
    list.clear();
}
