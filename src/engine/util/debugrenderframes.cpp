/*
 * Keeps debug primitives in a map of named frames and breaks compound shapes down into lines and
 * triangles as they are drawn. Draw calls and setters reach a frame through FindOrAdd, which
 * compares names exactly and creates what is missing; getters, Clear, Fade and CopyFrame scan the
 * map ignoring case and create nothing. Appending stops at a fixed count per list, while text
 * characters go into one pool per frame, addressed by offset. The helpers that find frames or walk
 * over them rely on the recursive mutex, which lets the auto-clear methods call Clear while
 * already holding it.
 */
#include "engine/util/debugrenderframes.h"

#include <strings.h>
#include <cstring>
#include <mutex>

#include "engine/math/basis.h"
#include "engine/math/scalar.h"

namespace
{
using DebugRender::Line;
using DebugRender::Line2D;
using DebugRender::Tri;
using DebugRender::Tri2D;
using Math::Vector3f;

// The two constants belong together: the segment count times the angle has to make a full turn (16
// * 0.3926991 = 6.283186), so 32 segments would need half the angle.
constexpr int kSegments = 16;
constexpr float kSegmentAngle = 0.3926991f;  // a sixteenth of a turn

// Drops the record silently once the list is full. Shapes append piece by piece, so one may be
// kept in part: with 65534 lines stored, a rectangle keeps its first two edges.
template <class Record>
void Append(std::vector<Record>& list, const Record& record)
{
    if (list.size() < DebugRenderFrames::kMaxRecords)
    {
        list.push_back(record);
    }
}

// A null name matches nothing. The name is compared at full length while stored keys are cut to 31
// characters, so callers pass the cut form.
bool NameMatches(const char* name, const std::string& key)
{
    return name != nullptr && strcasecmp(name, key.c_str()) == 0;
}

// k is a 16.16 fixed-point factor, 65536 meaning 1. For alpha 0xFF and k 32768 (a half), 255 *
// 32768 >> 16 gives 127, or 0x7F; the fraction is lost. The 64-bit product avoids overflow.
uint32_t FadeColour(uint32_t colour, int32_t k)
{
    const uint32_t alpha =
        static_cast<uint32_t>((static_cast<int64_t>(colour >> 24) * k) >> 16) & 0xFFu;
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

// p rotated by the unit quaternion (w, a).
Vector3f Rotate(const Vector3f& p, float w, const Vector3f& a)
{
    // With t = 2(a x p), the rotated vector is p + w t + a x t, which spares building a matrix but
    // holds only for a unit quaternion.
    const Vector3f t = Math::Cross(a, p) * 2.0f;
    return p + t * w + Math::Cross(a, t);
}

// Row-vector convention: rows 0 to 2 are the images of the x, y and z axes. Row 3, the
// translation, is left out, so a caller transforming a position adds it.
Vector3f TransformDirection(const Vector3f& v, const Math::Matrix43f& m)
{
    return m.Row(0) * v.x + m.Row(1) * v.y + m.Row(2) * v.z;
}
}  // namespace

void DebugRenderFrames::Render(bool) {}

float DebugRenderFrames::GetTextHeight()
{
    return 0.0f;
}

float DebugRenderFrames::GetTextWidth(const char*)
{
    return 0.0f;
}

// The caller holds m_mutex. The lookup uses a view, so a std::string is built only for a new
// frame. The returned reference survives later insertions, as map nodes do not move.
DebugRenderFrames::Frame& DebugRenderFrames::FindOrAdd(const char* name)
{
    std::string_view key(name != nullptr ? name : "");
    key = key.substr(0, kMaxNameLength);
    const auto found = m_frames.find(key);
    return found != m_frames.end() ? found->second : m_frames[std::string(key)];
}

// The caller holds m_mutex. Several frames can match, because "Hud" and "hud" are created as
// separate keys.
template <class Act>
void DebugRenderFrames::ForEachMatch(const char* name, Act act)
{
    for (auto& [key, frame] : m_frames)
    {
        if (NameMatches(name, key))
        {
            act(frame);
        }
    }
}

// Returns false for a missing frame, even for display, which starts as true in a new one. With
// both "Hud" and "hud" present, "Hud" answers, since capitals sort first.
bool DebugRenderFrames::GetFlag(const char* name, bool Frame::*flag)
{
    std::lock_guard lock(m_mutex);
    for (const auto& [key, frame] : m_frames)
    {
        if (NameMatches(name, key))
        {
            return frame.*flag;
        }
    }
    return false;
}

void DebugRenderFrames::AutoClearFrames()
{
    std::lock_guard lock(m_mutex);
    for (const auto& [key, frame] : m_frames)
    {
        if (frame.autoClear && !frame.clearGroup)
        {
            // Clear locks m_mutex again, which needs the recursive mutex. It empties lists but
            // leaves the map's entries in place, so this loop's iterator stays valid.
            Clear(key.c_str());
        }
    }
}

void DebugRenderFrames::AutoClearGroupFrames()
{
    std::lock_guard lock(m_mutex);
    for (const auto& [key, frame] : m_frames)
    {
        if (frame.autoClear && frame.clearGroup)
        {
            Clear(key.c_str());
        }
    }
}

void DebugRenderFrames::GetFrameNames(std::vector<const char*>& out)
{
    std::lock_guard lock(m_mutex);
    out.clear();
    for (const auto& entry : m_frames)
    {
        // Points into the map's own keys, so a pointer stays good as long as its entry is not
        // erased; nothing here erases one.
        out.push_back(entry.first.c_str());
    }
}

// The setter creates a missing frame, so flags can be set before anything is drawn into it; the
// getter does not.
#define AFL2_FRAME_FLAG(Set, Get, member)                     \
    void DebugRenderFrames::Set(const char* name, bool value) \
    {                                                         \
        std::lock_guard lock(m_mutex);                        \
        FindOrAdd(name).member = value;                       \
    }                                                         \
    bool DebugRenderFrames::Get(const char* name)             \
    {                                                         \
        return GetFlag(name, &Frame::member);                 \
    }
AFL2_FRAME_FLAG(SetDisplay, GetDisplay, display)
AFL2_FRAME_FLAG(SetAutoClear, GetAutoClear, autoClear)
AFL2_FRAME_FLAG(SetRenderPass, GetRenderPass, renderPass)
AFL2_FRAME_FLAG(SetAlwaysInFront, GetAlwaysInFront, alwaysInFront)
AFL2_FRAME_FLAG(SetClearGroup, GetClearGroup, clearGroup)
#undef AFL2_FRAME_FLAG

void DebugRenderFrames::Clear(const char* name)
{
    std::lock_guard lock(m_mutex);
    ForEachMatch(name,
                 [](Frame& frame)
                 {
                     frame.points2D.clear();
                     frame.lines2D.clear();
                     frame.tris2D.clear();
                     frame.points.clear();
                     frame.lines.clear();
                     frame.tris.clear();
                     frame.spheres.clear();
                     frame.texts2D.clear();
                     frame.texts3D.clear();
                     frame.meshes.clear();
                     // Emptied under the same lock as both text lists, whose offsets index this
                     // pool; emptying only one side would break that link.
                     frame.characters.clear();
                 });
}

void DebugRenderFrames::Fade(const char* name, float factor)
{
    const auto k = static_cast<int32_t>(factor * 65536.0f);
    std::lock_guard lock(m_mutex);
    ForEachMatch(name,
                 [k](Frame& frame)
                 {
                     // Writes the result back, so repeated fades compound: by a half each, alpha
                     // goes 0xFF, 0x7F, 0x3F.
                     const auto fade = [k](auto& list)
                     {
                         for (auto& record : list)
                         {
                             record.colour = FadeColour(record.colour, k);
                         }
                     };
                     fade(frame.points2D);
                     fade(frame.lines2D);
                     fade(frame.tris2D);
                     fade(frame.points);
                     fade(frame.lines);
                     fade(frame.tris);
                     fade(frame.spheres);
                     fade(frame.texts2D);
                     fade(frame.texts3D);
                     fade(frame.meshes);
                 });
}

bool DebugRenderFrames::CopyFrame(const char* name, Frame& out)
{
    std::lock_guard lock(m_mutex);
    for (const auto& [key, frame] : m_frames)
    {
        if (NameMatches(name, key))
        {
            // Copies the character pool along with the records, so TextAt works on the copy
            // without the lock. With no match, out is left untouched.
            out = frame;
            return true;
        }
    }
    return false;
}

// Single records, appended as given.
void DebugRenderFrames::Draw(const DebugRender::Point2D& record, const char* frame)
{
    std::lock_guard lock(m_mutex);
    Append(FindOrAdd(frame).points2D, record);
}

void DebugRenderFrames::Draw(const DebugRender::Line2D& record, const char* frame)
{
    std::lock_guard lock(m_mutex);
    Append(FindOrAdd(frame).lines2D, record);
}

void DebugRenderFrames::Draw(const DebugRender::Tri2D& record, const char* frame)
{
    std::lock_guard lock(m_mutex);
    Append(FindOrAdd(frame).tris2D, record);
}

void DebugRenderFrames::Draw(const DebugRender::Point& record, const char* frame)
{
    std::lock_guard lock(m_mutex);
    Append(FindOrAdd(frame).points, record);
}

void DebugRenderFrames::Draw(const DebugRender::Line& record, const char* frame)
{
    std::lock_guard lock(m_mutex);
    Append(FindOrAdd(frame).lines, record);
}

void DebugRenderFrames::Draw(const DebugRender::Tri& record, const char* frame)
{
    std::lock_guard lock(m_mutex);
    Append(FindOrAdd(frame).tris, record);
}

void DebugRenderFrames::Draw(const DebugRender::Sphere& record, const char* frame)
{
    std::lock_guard lock(m_mutex);
    Append(FindOrAdd(frame).spheres, record);
}

void DebugRenderFrames::Draw(const DebugRender::Mesh& record, const char* frame)
{
    std::lock_guard lock(m_mutex);
    Append(FindOrAdd(frame).meshes, record);
}

// Texts: the record keeps the text's offset in the character pool.
void DebugRenderFrames::Draw(const DebugRender::Text2D& record, const char* frame)
{
    const char* text = record.text != nullptr ? record.text : "";
    std::lock_guard lock(m_mutex);
    Frame& target = FindOrAdd(frame);
    // Checked here instead of through Append, so that a dropped record adds no characters to the
    // pool.
    if (target.texts2D.size() >= kMaxRecords)
    {
        return;
    }
    // The offset is the pool size before the insert: "abc" at 0 takes four characters with its
    // zero, so the next text starts at 4. An offset, unlike a pointer, survives the pool's
    // reallocation.
    target.texts2D.push_back(
        {record.x, record.y, static_cast<uint32_t>(target.characters.size()), record.colour});
    target.characters.insert(target.characters.end(), text, text + std::strlen(text) + 1);
}

void DebugRenderFrames::Draw(const DebugRender::Text3D& record, const char* frame)
{
    const char* text = record.text != nullptr ? record.text : "";
    std::lock_guard lock(m_mutex);
    Frame& target = FindOrAdd(frame);
    if (target.texts3D.size() >= kMaxRecords)
    {
        return;
    }
    target.texts3D.push_back(
        {record.position, static_cast<uint32_t>(target.characters.size()), record.colour});
    target.characters.insert(target.characters.end(), text, text + std::strlen(text) + 1);
}

// Shapes expanded into lines and triangles.
void DebugRenderFrames::Draw(const DebugRender::Rect2D& r, const char* frame)
{
    // Held over all four edges, so no other thread can copy or clear the frame halfway through the
    // shape.
    std::lock_guard lock(m_mutex);
    std::vector<Line2D>& lines = FindOrAdd(frame).lines2D;
    Append(lines, Line2D{r.x0, r.y0, r.x1, r.y0, r.colour});
    Append(lines, Line2D{r.x0, r.y0, r.x0, r.y1, r.colour});
    Append(lines, Line2D{r.x1, r.y0, r.x1, r.y1, r.colour});
    Append(lines, Line2D{r.x0, r.y1, r.x1, r.y1, r.colour});
}

void DebugRenderFrames::Draw(const DebugRender::Quad2D& q, const char* frame)
{
    const DebugRender::Position2D* c = q.corners;
    std::lock_guard lock(m_mutex);
    Frame& target = FindOrAdd(frame);
    if (q.filled)
    {
        // Splits along the diagonal from corner 0 to corner 2, with the same winding in both
        // halves; the corners must follow the outline in order.
        Append(target.tris2D, Tri2D{c[0].x, c[0].y, c[2].x, c[2].y, c[1].x, c[1].y, q.colour});
        Append(target.tris2D, Tri2D{c[0].x, c[0].y, c[3].x, c[3].y, c[2].x, c[2].y, q.colour});
        return;
    }
    constexpr int kEdges[4][2] = {{0, 1}, {0, 3}, {2, 1}, {2, 3}};
    for (const auto& edge : kEdges)
    {
        const auto& a = c[edge[0]];
        const auto& b = c[edge[1]];
        Append(target.lines2D, Line2D{a.x, a.y, b.x, b.y, q.colour});
    }
}

void DebugRenderFrames::Draw(const DebugRender::Ellipse2D& e, const char* frame)
{
    std::lock_guard lock(m_mutex);
    std::vector<Line2D>& lines = FindOrAdd(frame).lines2D;
    float angle = 0.0f;
    // Starts at (x, y + radiusY), the lowest point on screen as y runs down. The radii are screen
    // fractions, so equal ones look round only on a square screen.
    float x = e.x + e.radiusX * Math::SinF(angle);
    float y = e.y + e.radiusY * Math::CosF(angle);
    for (int i = 0; i < kSegments; ++i)
    {
        angle += kSegmentAngle;
        const float nextX = e.x + e.radiusX * Math::SinF(angle);
        const float nextY = e.y + e.radiusY * Math::CosF(angle);
        Append(lines, Line2D{x, y, nextX, nextY, e.colour});
        x = nextX;
        y = nextY;
    }
}

void DebugRenderFrames::Draw(const DebugRender::Circle& c, const char* frame)
{
    std::lock_guard lock(m_mutex);
    std::vector<Line>& lines = FindOrAdd(frame).lines;
    const auto at = [&c](float angle)
    {
        return Vector3f{c.centre.x + c.radius * Math::CosF(angle), c.centre.y,
                        c.centre.z + c.radius * Math::SinF(angle)};
    };
    const Vector3f first = at(0.0f);
    Vector3f previous = first;
    float angle = 0.0f;
    for (int i = 0; i < kSegments; ++i)
    {
        angle += kSegmentAngle;
        // The last segment (i = 15) ends at the stored first point, so rounding in the summed
        // angle leaves no gap.
        const Vector3f next = i + 1 == kSegments ? first : at(angle);
        Append(lines, Line{previous, next, c.colour});
        previous = next;
    }
}

// The start offset is across the axis and the vertical; for a vertical axis, where that is
// undefined, it is the x axis.
void DebugRenderFrames::Draw(const DebugRender::AxisCircle& c, const char* frame)
{
    Vector3f offset = Math::Cross(c.axis, Vector3f{0.0f, 1.0f, 0.0f});
    const float lengthSq = Math::LengthSq(offset);
    // For a unit axis, lengthSq is the squared sine of its angle to the vertical. Axis (0, 1, 0)
    // with radius 2 gives 0 and takes the offset (2, 0, 0), avoiding a division by zero.
    offset = lengthSq > 1e-12f ? offset * (c.radius / Math::SqrtF(lengthSq))
                               : Vector3f{c.radius, 0.0f, 0.0f};
    // A quaternion holds half the rotation angle, so each step turns the offset by one full
    // segment. The axis must have unit length for (w, a) to be a unit quaternion.
    const float w = Math::CosF(kSegmentAngle * 0.5f);
    const Vector3f a = c.axis * Math::SinF(kSegmentAngle * 0.5f);
    std::lock_guard lock(m_mutex);
    std::vector<Line>& lines = FindOrAdd(frame).lines;
    for (int i = 0; i < kSegments; ++i)
    {
        const Vector3f next = Rotate(offset, w, a);
        Append(lines, Line{c.centre + offset, c.centre + next, c.colour});
        offset = next;
    }
}

void DebugRenderFrames::Draw(const DebugRender::Cube& cube, const char* frame)
{
    const Vector3f* c = cube.corners;
    std::lock_guard lock(m_mutex);
    Frame& target = FindOrAdd(frame);
    if (cube.filled)
    {
        // Each pair of rows covers one face, and all twelve triangles wind the same way seen from
        // outside; swapping two indices in a row would turn that triangle over.
        constexpr int kTris[12][3] = {{0, 2, 1}, {0, 3, 2}, {1, 2, 6}, {1, 6, 5},
                                      {7, 6, 2}, {7, 2, 3}, {0, 5, 4}, {0, 1, 5},
                                      {7, 5, 6}, {7, 4, 5}, {7, 3, 0}, {7, 0, 4}};
        for (const auto& t : kTris)
        {
            Append(target.tris, Tri{{c[t[0]], c[t[1]], c[t[2]]}, cube.colour});
        }
        return;
    }
    // Four edges of face 0..3, four of face 4..7, then the four joining i to i + 4.
    constexpr int kEdges[12][2] = {{0, 1}, {0, 3}, {2, 1}, {2, 3}, {4, 5}, {4, 7},
                                   {6, 5}, {6, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : kEdges)
    {
        Append(target.lines, Line{c[e[0]], c[e[1]], cube.colour});
    }
}

void DebugRenderFrames::Draw(const DebugRender::Plane& p, const char* frame)
{
    Math::Matrix33f basis;
    Math::BasisFromForwardAxis(p.normal, basis);
    const Vector3f a = TransformDirection(basis.Row(0), p.transform);
    const Vector3f b = TransformDirection(basis.Row(1), p.transform);
    // Only the centre takes the translation in row 3; a and b are directions, and carry any scale
    // of the transform into the square's size.
    const Vector3f centre =
        TransformDirection(basis.Row(2) * p.distance, p.transform) + p.transform.Row(3);
    const float h = p.halfSize;
    const Vector3f c0 = centre + a * h - b * h;
    const Vector3f c1 = centre + a * h + b * h;
    const Vector3f c2 = centre - a * h + b * h;
    const Vector3f c3 = centre - a * h - b * h;
    std::lock_guard lock(m_mutex);
    std::vector<Tri>& tris = FindOrAdd(frame).tris;
    Append(tris, Tri{{c0, c1, c2}, p.frontColour});
    Append(tris, Tri{{c0, c2, c3}, p.frontColour});
    // The same two triangles with their last two corners swapped, which reverses the winding so
    // that they face the other way.
    Append(tris, Tri{{c0, c2, c1}, p.backColour});
    Append(tris, Tri{{c0, c3, c2}, p.backColour});
}
