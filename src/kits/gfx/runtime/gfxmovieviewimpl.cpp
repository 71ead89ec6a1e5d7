/*
 * Plays a converted movie: builds a flat array of clip instances from the description's nodes,
 * steps their timelines and runs the actions tied to frames and functions. Advance turns elapsed
 * time into whole frames; each frame first moves the playing clips, then runs the actions queued
 * in m_pendingActions. Invoke tries native methods, then the movie's functions, and drains the
 * same queue. Clips refer to each other by index into m_clips, and m_pathIndex finds them by path.
 * Commands leave through the FSCommand handler, which may call back in, so the queue and the
 * action count allow for nesting.
 */
#include "kits/gfx/runtime/gfxmovieviewimpl.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/base/fatalstop.h"
#include "engine/base/utf.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

// A number a value stands for; false for other kinds and for values that are not finite.
bool ToFiniteNumber(const GFxStoredValue& value, double* number)
{
    if (value.GetType() == GFxValue::Number && std::isfinite(value.GetNumber()))
    {
        *number = value.GetNumber();
        return true;
    }
    // A Boolean counts as 1 or 0, so the Set and SetVisible actions take true as well as 1.
    // Strings are not parsed: they give false and leave *number untouched.
    if (value.GetType() == GFxValue::Boolean)
    {
        *number = value.GetBool() ? 1.0 : 0.0;
        return true;
    }
    return false;
}

// The text a value shows as (UTF-8); nothing for an absent value.
std::string ValueText(const GFxStoredValue& value)
{
    // The empty string matters to ResolveTarget, which reads it as the owner: an action whose
    // target comes from an absent parameter acts on the clip that runs it.
    if (value.GetType() == GFxValue::Undefined || value.GetType() == GFxValue::Null)
    {
        return {};
    }
    return GFxValueToUtf8(value.View());
}

// Blends each of the four bytes by itself, so no channel carries into its neighbour. With t = 0.5,
// a byte going from 0x00 to 0xFF gives 127.5, rounded to 128 (0x80). t must lie in 0..1, or a byte
// could leave its eight bits.
uint32_t LerpColour(uint32_t from, uint32_t to, double t)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const double a = static_cast<double>((from >> shift) & 0xFFu);
        const double b = static_cast<double>((to >> shift) & 0xFFu);
        result |= static_cast<uint32_t>(std::lround(a + (b - a) * t)) << shift;
    }
    return result;
}

bool IsColourProperty(GFxClipProperty property)
{
    return property == GFxClipProperty::FillColor || property == GFxClipProperty::LineColor ||
           property == GFxClipProperty::TextColor;
}

// Clamps before the cast, because converting a double outside the range of uint32_t is undefined:
// -5 gives 0 and 5e9 gives 0xFFFFFFFF.
uint32_t ColourFromNumber(double value)
{
    return static_cast<uint32_t>(std::clamp(value, 0.0, 4294967295.0));
}
}  // namespace

// ---- Matrices

GFxMatrix GFxMatrix::Concatenate(const GFxMatrix& inner) const
{
    // A point goes through inner first and then through this matrix, so the order of the operands
    // matters. With a shift of 10 outside and a scale of 2 inside, x = 3 becomes 3 * 2 + 10 = 16.
    GFxMatrix m;
    m.a = a * inner.a + c * inner.b;
    m.b = b * inner.a + d * inner.b;
    m.c = a * inner.c + c * inner.d;
    m.d = b * inner.c + d * inner.d;
    m.tx = a * inner.tx + c * inner.ty + tx;
    m.ty = b * inner.tx + d * inner.ty + ty;
    return m;
}

// Works in double to keep precision through the products. A matrix that flattens the plane, such
// as one from a clip with a scale of 0, has no inverse: the result is then false and *inverse is
// left as it was, so callers must test the result.
bool GFxMatrix::Invert(GFxMatrix* inverse) const
{
    const auto da = static_cast<double>(a);
    const auto db = static_cast<double>(b);
    const auto dc = static_cast<double>(c);
    const auto dd = static_cast<double>(d);
    const auto dtx = static_cast<double>(tx);
    const auto dty = static_cast<double>(ty);
    const double det = da * dd - db * dc;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
    {
        return false;
    }
    const double inv = 1.0 / det;
    inverse->a = static_cast<float>(dd * inv);
    inverse->b = static_cast<float>(-db * inv);
    inverse->c = static_cast<float>(-dc * inv);
    inverse->d = static_cast<float>(da * inv);
    inverse->tx = static_cast<float>((dc * dty - dd * dtx) * inv);
    inverse->ty = static_cast<float>((db * dtx - da * dty) * inv);
    return true;
}

// The length of the transformed vertical unit vector, which rotation does not change: scaleY 2 at
// 30 degrees gives c = -1 and d = 1.732, hence 2. The sign of a mirrored scale is lost.
float GFxMatrix::VerticalScale() const
{
    return std::sqrt(c * c + d * d);
}

// Scales first, then rotates, then moves. For a turn of 90 degrees about pivot (10, 0) with x = y
// = 0 and no scaling, a = 0, b = 1, c = -1 and d = 0, so tx = 10 and ty = -10; the point (10, 0)
// then lands on (10, 0) again.
GFxMatrix GFxClipInstance::LocalMatrix() const
{
    const double radians = static_cast<double>(rotation) * kPi / 180.0;
    const float cosine = static_cast<float>(std::cos(radians));
    const float sine = static_cast<float>(std::sin(radians));
    GFxMatrix m;
    m.a = cosine * scaleX;
    m.b = sine * scaleX;
    m.c = -sine * scaleY;
    m.d = cosine * scaleY;
    // The pivot stays where it is in the unrotated, unscaled clip.
    m.tx = x + pivotX - (m.a * pivotX + m.c * pivotY);
    m.ty = y + pivotY - (m.b * pivotX + m.d * pivotY);
    return m;
}

// ---- Life

GFxMovieViewImpl::GFxMovieViewImpl(GFxMovieDefImpl* definition)
    : m_definition(GFxPtr<GFxMovieDefImpl>::Share(definition)), m_data(definition->GetData())
{
    // The loader's states are read once, here; without a current loader these members keep their
    // defaults.
    if (const GFxLoader* loader = GFxLoader::GetCurrent())
    {
        m_renderConfig = GFxPtr<GFxRenderConfig>::Share(loader->GetRenderConfig());
        m_imageLoader = GFxPtr<GFxImageLoader>::Share(loader->GetImageLoader());
        m_fontMap = GFxPtr<GFxFontMap>::Share(loader->GetFontMap());
    }
    // Until a viewport is set, the movie maps onto a buffer of its own size, with fractions cut
    // off: a width of 1280.5 gives 1280.
    m_viewport.bufferWidth = static_cast<int32_t>(m_data.width);
    m_viewport.bufferHeight = static_cast<int32_t>(m_data.height);
    m_viewport.width = m_viewport.bufferWidth;
    m_viewport.height = m_viewport.bufferHeight;

    // The tree from the root down, children bottom first.
    m_clips.reserve(m_data.clips.size());
    std::vector<std::pair<uint32_t, int32_t>> stack{{0u, -1}};  // (data index, parent)
    while (!stack.empty())
    {
        const auto [dataIndex, parent] = stack.back();
        stack.pop_back();
        const GFxClipNode& node = m_data.clips[dataIndex];
        const int32_t index = MakeClip(&node, parent, parent < 0 ? std::string() : node.name);
        // A refused clip takes its whole subtree with it, since its children are not pushed.
        if (index < 0)
        {
            continue;
        }
        // Pushed in reverse because the stack hands back the last entry first: children {4, 7} go
        // on as 7, 4, so 4 is made first and the parent's list keeps the order of the description.
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
        {
            // Indices come from data, so those out of range or naming the node itself are skipped.
            // A longer loop of nodes still ends: the path grows with each level until MakeClip
            // refuses it or the clip limit is reached.
            if (*it < m_data.clips.size() && *it != dataIndex)
            {
                stack.push_back({*it, index});
            }
        }
    }
}

GFxMovieViewImpl::~GFxMovieViewImpl() = default;

GFxMovieDef* GFxMovieViewImpl::GetMovieDef() const
{
    return m_definition.Get();
}

void GFxMovieViewImpl::SetFSCommandHandler(GFxFSCommandHandler* handler)
{
    m_fsHandler = GFxPtr<GFxFSCommandHandler>::Share(handler);
}

void GFxMovieViewImpl::AssertMainThread(const char* operation) const
{
    if (!GFxIsMainThread())
    {
        base::FatalStop(__FILE__, __LINE__, "UI -- %s of movie \"%s\" called off the main thread",
                        operation, m_definition->GetFileURL());
    }
}

// Puts each clip into its first-frame state and runs the actions of frame 1. It works once per
// view; Advance calls it too, so a view created without it starts on its first Advance.
void GFxMovieViewImpl::InitFirstFrame()
{
    if (m_started)
    {
        return;
    }
    // Set before any action runs, so a command handler that calls Advance during the first frame
    // does not start the movie again.
    m_started = true;
    for (size_t i = 0; i < m_clips.size(); ++i)
    {
        GFxClipInstance& clip = m_clips[i];
        ApplyKeyframes(clip, true);
        const auto& frames = clip.node->frameActions;
        // frameActions is ordered by frame, so only its first entry can belong to frame 1.
        if (!frames.empty() && frames.front().frame == 1)
        {
            m_pendingActions.push_back({static_cast<int32_t>(i), &frames.front().actions});
        }
    }
    m_actionsRun = 0;
    RunPendingActions();
}

// ---- The clip tree

int32_t GFxMovieViewImpl::MakeClip(const GFxClipNode* node, int32_t parent, std::string name)
{
    // Destroyed clips keep their slots in m_clips, so they count towards this limit as well.
    if (m_clips.size() > GFxMovieData::kMaxClips)  // the root is not counted
    {
        return -1;
    }
    std::string path;
    if (parent < 0)
    {
        path = "/";
    }
    else
    {
        const std::string& parentPath = m_clips[static_cast<size_t>(parent)].path;
        // The root's path already ends in a slash: "hud" under "/" gives "/hud", and "bar" under
        // that gives "/hud/bar". A slash inside a name is refused below, as the path would then
        // read as a deeper clip.
        path = (parentPath == "/" ? std::string("/") : parentPath + "/") + name;
        if (name.empty() || name.find('/') != std::string::npos ||
            path.size() > GFxMovieData::kMaxStringBytes || m_pathIndex.count(path) != 0)
        {
            return -1;  // a clip needs a name of its own among its siblings
        }
    }
    GFxClipInstance clip;
    clip.node = node;
    clip.name = std::move(name);
    clip.path = path;
    clip.parent = parent;
    clip.x = node->x;
    clip.y = node->y;
    clip.width = node->width;
    clip.height = node->height;
    clip.pivotX = node->pivotX;
    clip.pivotY = node->pivotY;
    clip.rotation = node->rotation;
    clip.scaleX = node->scaleX;
    clip.scaleY = node->scaleY;
    clip.alpha = node->alpha;
    clip.visible = node->visible;
    clip.hit = node->hit;
    clip.fillColor = node->fillColor;
    clip.lineColor = node->lineColor;
    clip.lineWidth = node->lineWidth;
    clip.textColor = node->text.color;
    clip.image = node->image;
    clip.text = base::Utf8ToUtf16(node->text.initial);
    clip.html = node->text.html;
    // A clip with a single frame has nothing to play, so it is stopped whatever the description
    // says; Play and GotoFrame keep the same rule.
    clip.playing = node->playing && node->frameCount > 1;

    const int32_t index = static_cast<int32_t>(m_clips.size());
    // This can move the whole array, so a reference or pointer to a clip taken before a call to
    // MakeClip must not be used after it.
    m_clips.push_back(std::move(clip));
    m_pathIndex.emplace(path, index);
    if (parent >= 0)
    {
        m_clips[static_cast<size_t>(parent)].children.push_back(index);
    }
    return index;
}

// Makes a new clip from the same node, then lays the source's current state over it, so a copy
// shows changed text or position and not the description's initial values. Returns -1 if MakeClip
// refuses the name. A child that cannot be made is left out while the rest of the copy stands.
int32_t GFxMovieViewImpl::CopySubtree(int32_t source, int32_t parent, std::string name)
{
    const int32_t index =
        MakeClip(m_clips[static_cast<size_t>(source)].node, parent, std::move(name));
    if (index < 0)
    {
        return -1;
    }
    // Take the source's present state, keeping the copy's own place in the tree.
    GFxClipInstance copy = m_clips[static_cast<size_t>(source)];
    // Valid up to the recursion below, which adds clips and may move the array again.
    GFxClipInstance& made = m_clips[static_cast<size_t>(index)];
    copy.name = made.name;
    copy.path = made.path;
    copy.parent = made.parent;
    // The copied list names the source's children; the recursion fills in the copy's own.
    copy.children.clear();
    copy.control = {};
    made = std::move(copy);
    // A list of its own, since the recursive calls grow m_clips and would leave a reference to the
    // source's list dangling.
    const std::vector<int32_t> children = m_clips[static_cast<size_t>(source)].children;
    for (int32_t child : children)
    {
        if (m_clips[static_cast<size_t>(child)].alive)
        {
            CopySubtree(child, index, m_clips[static_cast<size_t>(child)].name);
        }
    }
    return index;
}

// Takes a clip and everything below it out of the tree, children first. The slot stays in m_clips
// with alive cleared, so indices held elsewhere, such as in m_pendingActions, still point at the
// same clip and need only an alive test.
void GFxMovieViewImpl::DestroySubtree(int32_t index)
{
    GFxClipInstance& clip = m_clips[static_cast<size_t>(index)];
    if (!clip.alive || clip.parent < 0)
    {
        return;  // the root stays
    }
    // Each recursive call erases its clip from this clip's children, so the loop walks a copy.
    const std::vector<int32_t> children = clip.children;
    for (int32_t child : children)
    {
        DestroySubtree(child);
    }
    GFxClipInstance& gone = m_clips[static_cast<size_t>(index)];
    gone.alive = false;
    gone.children.clear();
    gone.picture.Reset();
    // Frees the path, so a later clip may take the same name under the same parent.
    m_pathIndex.erase(gone.path);
    auto& siblings = m_clips[static_cast<size_t>(gone.parent)].children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), index), siblings.end());
    // Hover, press and focus must not go on naming a clip that has left the tree.
    for (int32_t* state : {&m_hover, &m_pressed, &m_focus})
    {
        if (*state == index)
        {
            *state = -1;
        }
    }
}

int32_t GFxMovieViewImpl::FindClipIndex(std::string_view path) const
{
    const auto it = m_pathIndex.find(path);
    return it != m_pathIndex.end() ? it->second : -1;
}

// The pointer holds only until the next clip is made, as that can move m_clips.
const GFxClipInstance* GFxMovieViewImpl::FindClip(std::string_view path) const
{
    const int32_t index = FindClipIndex(path);
    return index >= 0 ? &m_clips[static_cast<size_t>(index)] : nullptr;
}

// Counts the root as well: MakeClip enters each clip here and DestroySubtree takes it out, while
// m_clips.size() would include the destroyed ones.
size_t GFxMovieViewImpl::GetLiveClipCount() const
{
    return m_pathIndex.size();
}

std::string GFxMovieViewImpl::GetFocusPath() const
{
    return m_focus >= 0 ? m_clips[static_cast<size_t>(m_focus)].path : std::string();
}

int32_t GFxMovieViewImpl::ResolveTarget(std::string_view target, int32_t owner) const
{
    return target.empty() ? owner : FindClipIndex(target);
}

// Climbs from the clip to the root and puts each ancestor's matrix on the outside, so a point in
// the clip's own space comes out in the root's parent space, the stage.
GFxMatrix GFxMovieViewImpl::WorldMatrix(int32_t index) const
{
    GFxMatrix world;
    for (int32_t at = index; at >= 0; at = m_clips[static_cast<size_t>(at)].parent)
    {
        world = m_clips[static_cast<size_t>(at)].LocalMatrix().Concatenate(world);
    }
    return world;
}

// One hidden or destroyed ancestor hides the clip. An index of -1 skips the loop and gives false.
bool GFxMovieViewImpl::IsShown(int32_t index) const
{
    for (int32_t at = index; at >= 0; at = m_clips[static_cast<size_t>(at)].parent)
    {
        const GFxClipInstance& clip = m_clips[static_cast<size_t>(at)];
        if (!clip.alive || !clip.visible)
        {
            return false;
        }
    }
    return index >= 0;
}

// The box around a clip and its descendants, in the clip's own space and whether or not they are
// visible. A 30 x 30 clip with a 20 x 10 child at x = 50 gives 0..70 by 0..30. With no size
// anywhere below it the result is false and *bounds is not written.
bool GFxMovieViewImpl::LocalBounds(int32_t index, GFxRect* bounds) const
{
    const GFxClipInstance& clip = m_clips[static_cast<size_t>(index)];
    bool any = false;
    const auto add = [&](GFxPoint p)
    {
        if (!any)
        {
            *bounds = {p.x, p.y, p.x, p.y};
            any = true;
            return;
        }
        bounds->left = std::min(bounds->left, p.x);
        bounds->right = std::max(bounds->right, p.x);
        bounds->top = std::min(bounds->top, p.y);
        bounds->bottom = std::max(bounds->bottom, p.y);
    };
    // One positive side is enough, so a flat line still has bounds.
    if (clip.width > 0.0f || clip.height > 0.0f)
    {
        add({0.0f, 0.0f});
        add({clip.width, clip.height});
    }
    for (int32_t child : clip.children)
    {
        GFxRect inner;
        if (LocalBounds(child, &inner))
        {
            const GFxMatrix m = m_clips[static_cast<size_t>(child)].LocalMatrix();
            // All four corners are needed: after a rotation any of them can be the outermost.
            add(m.Apply({inner.left, inner.top}));
            add(m.Apply({inner.right, inner.top}));
            add(m.Apply({inner.right, inner.bottom}));
            add(m.Apply({inner.left, inner.bottom}));
        }
    }
    return any;
}

// ---- Time

void GFxMovieViewImpl::Advance(float dt, int32_t frameCatchUpCount)
{
    AssertMainThread("Advance");
    InitFirstFrame();
    const double frameTime =
        m_data.frameRate > 0.0f ? 1.0 / static_cast<double>(m_data.frameRate) : 0.0;
    // A zero, negative or non-finite step adds no time, but the rest of the call still runs what
    // is pending.
    if (std::isfinite(dt) && dt > 0.0f && frameTime > 0.0)
    {
        m_pendingTime += static_cast<double>(dt);
    }
    // A little slack so that a frame time given as a float still steps its frame.
    int64_t frames = frameTime > 0.0 ? static_cast<int64_t>((m_pendingTime + 1e-6) / frameTime) : 0;
    // At least one frame may step whatever the caller passes. At 30 frames a second, a stall of
    // 0.5 s is worth 15 frames; with a catch-up of 2, two are played and the other 13 are
    // forgotten.
    const int64_t limit = std::max<int32_t>(frameCatchUpCount, 1);
    // The slack can count a frame slightly early, so the remainder is held at 0. At 25 frames a
    // second, 0.04f is just under 0.04: it still gives one frame, and the tiny negative rest
    // becomes 0.
    m_pendingTime = std::max(0.0, m_pendingTime - static_cast<double>(frames) * frameTime);
    if (frames > limit)
    {
        frames = limit;  // a long stall drops its backlog
        m_pendingTime = 0.0;
    }
    m_actionsRun = 0;
    RunPendingActions();  // what earlier calls left, even when no time passes
    for (int64_t frame = 0; frame < frames; ++frame)
    {
        // Each frame gets the full action budget, so a busy frame does not starve the ones caught
        // up after it.
        m_actionsRun = 0;
        StepTimelines();
        RunPendingActions();
    }
}

// Moves each playing clip on by one frame and queues the actions of the frame it reaches. Nothing
// runs here: actions see the whole tree already stepped, and no clip is made or destroyed during
// the walk.
void GFxMovieViewImpl::StepTimelines()
{
    std::vector<int32_t> order;  // tree order: parents before children, bottom first
    std::vector<int32_t> stack{0};
    while (!stack.empty())
    {
        const int32_t index = stack.back();
        stack.pop_back();
        order.push_back(index);
        const auto& children = m_clips[static_cast<size_t>(index)].children;
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    for (int32_t index : order)
    {
        GFxClipInstance& clip = m_clips[static_cast<size_t>(index)];
        if (!clip.alive || !clip.playing || clip.node->frameCount <= 1)
        {
            continue;
        }
        // With three frames the count goes 1, 2, 3, 1. The wrap is passed on as a jump, so
        // properties return to their values at frame 1 and do not keep those from the end.
        const bool wraps = clip.frame >= clip.node->frameCount;
        clip.frame = wraps ? 1u : clip.frame + 1u;
        ApplyKeyframes(clip, wraps);
        const auto& frames = clip.node->frameActions;
        const auto it =
            std::lower_bound(frames.begin(), frames.end(), clip.frame,
                             [](const GFxFrameActions& f, uint32_t k) { return f.frame < k; });
        if (it != frames.end() && it->frame == clip.frame)
        {
            m_pendingActions.push_back({index, &it->actions});
        }
    }
}

// Moves a clip to a frame and sets whether it plays. The frame's actions are only queued; they run
// when RunPendingActions next takes a batch, after the action list that made the jump.
void GFxMovieViewImpl::GotoFrame(int32_t index, uint32_t frame, bool play, bool record)
{
    GFxClipInstance& clip = m_clips[static_cast<size_t>(index)];
    // Out-of-range frames go to the nearest end: 50 in a clip of 10 frames means 10. std::clamp
    // needs frameCount to be at least 1.
    const uint32_t target = std::clamp<uint32_t>(frame, 1u, clip.node->frameCount);
    clip.playing = play && clip.node->frameCount > 1;
    if (record)
    {
        const char* label = nullptr;
        for (const GFxFrameLabel& l : clip.node->labels)
        {
            if (l.frame == target)
            {
                label = l.name.c_str();
                break;
            }
        }
        // Recorded before the test below, so a jump to the current frame appears in the journal
        // though it changes only the playing state.
        m_journal.RecordFrameChange(clip.path.c_str(), static_cast<int32_t>(target), label);
    }
    if (target == clip.frame)
    {
        return;  // staying on a frame does not run it again
    }
    clip.frame = target;
    ApplyKeyframes(clip, true);
    const auto& frames = clip.node->frameActions;
    const auto it =
        std::lower_bound(frames.begin(), frames.end(), target,
                         [](const GFxFrameActions& f, uint32_t k) { return f.frame < k; });
    if (it != frames.end() && it->frame == target)
    {
        m_pendingActions.push_back({index, &it->actions});
    }
}

// Works out each property on its own from the last key at or before the current frame and the
// first one after it. A property with no key so far is left alone. The keyframes must be in frame
// order for this search to hold.
void GFxMovieViewImpl::ApplyKeyframes(GFxClipInstance& clip, bool jumped)
{
    const auto& keyframes = clip.node->keyframes;
    if (keyframes.empty())
    {
        return;
    }
    // Relies on TextColor being the last property in the enumeration; one added after it would not
    // be animated.
    for (int p = 0; p <= static_cast<int>(GFxClipProperty::TextColor); ++p)
    {
        const auto property = static_cast<GFxClipProperty>(p);
        const GFxKeyframe* previous = nullptr;
        const GFxKeyframe* next = nullptr;
        double previousValue = 0.0;
        double nextValue = 0.0;
        for (const GFxKeyframe& key : keyframes)
        {
            for (const auto& [keyProperty, value] : key.values)
            {
                if (keyProperty != property)
                {
                    continue;
                }
                // Later matches overwrite earlier ones, so the nearest key at or before the frame
                // wins, while the first key beyond it is kept as next.
                if (key.frame <= clip.frame)
                {
                    previous = &key;
                    previousValue = value;
                }
                else if (next == nullptr)
                {
                    next = &key;
                    nextValue = value;
                }
            }
        }
        if (previous == nullptr)
        {
            continue;
        }
        // The tween flag is read from the key being approached. With X = 0 at frame 1 and a
        // tweened X = 100 at frame 11, frame 6 gives t = 5 / 10 and X = 50.
        if (next != nullptr && next->tween && next->frame > previous->frame)
        {
            const double t = static_cast<double>(clip.frame - previous->frame) /
                             static_cast<double>(next->frame - previous->frame);
            const double value =
                IsColourProperty(property)
                    ? static_cast<double>(LerpColour(ColourFromNumber(previousValue),
                                                     ColourFromNumber(nextValue), t))
                    : previousValue + (nextValue - previousValue) * t;
            SetProperty(clip, property, value);
        }
        else if (previous->frame == clip.frame || jumped)
        {
            SetProperty(clip, property, previousValue);
        }
    }
}

// The common way in for keyframes and the Set action, so both obey the same limits. A value that
// is not finite changes nothing.
void GFxMovieViewImpl::SetProperty(GFxClipInstance& clip, GFxClipProperty property, double value)
{
    if (!std::isfinite(value))
    {
        return;
    }
    const auto limit = static_cast<double>(GFxMovieData::kMaxCoordinate);
    // Kept apart from the raw value, which the colours below need: a float holds only 24
    // significant bits and would lose low bits of a 32-bit colour.
    const float coordinate = static_cast<float>(std::clamp(value, -limit, limit));
    switch (property)
    {
        case GFxClipProperty::X:
            clip.x = coordinate;
            break;
        case GFxClipProperty::Y:
            clip.y = coordinate;
            break;
        case GFxClipProperty::Width:
            clip.width = std::max(0.0f, coordinate);
            break;
        case GFxClipProperty::Height:
            clip.height = std::max(0.0f, coordinate);
            break;
        case GFxClipProperty::Rotation:
            // Drops whole turns and keeps the sign: 450 becomes 90 and -450 becomes -90.
            clip.rotation = static_cast<float>(std::fmod(value, 360.0));
            break;
        case GFxClipProperty::ScaleX:
            clip.scaleX = coordinate;
            break;
        case GFxClipProperty::ScaleY:
            clip.scaleY = coordinate;
            break;
        case GFxClipProperty::Alpha:
            clip.alpha = static_cast<float>(std::clamp(value, 0.0, 1.0));
            break;
        case GFxClipProperty::Visible:
            clip.visible = value != 0.0;
            break;
        case GFxClipProperty::FillColor:
            clip.fillColor = ColourFromNumber(value);
            break;
        case GFxClipProperty::LineColor:
            clip.lineColor = ColourFromNumber(value);
            break;
        case GFxClipProperty::TextColor:
            clip.textColor = ColourFromNumber(value);
            break;
    }
}

// ---- Actions

void GFxMovieViewImpl::RunPendingActions()
{
    if (m_runningActions)
    {
        return;  // a call made from a command handler; the outer run goes on with the queue
    }
    m_runningActions = true;
    // Actions may queue more actions, so the queue is drained in rounds. Two frames that jump to
    // each other would go on for ever; the action count ends that.
    while (!m_pendingActions.empty() && m_actionsRun < kMaxActionsPerRun)
    {
        std::vector<std::pair<int32_t, const std::vector<GFxAction>*>> batch;
        // The swap leaves the queue free for jumps made during this batch, which would otherwise
        // change the vector being walked.
        batch.swap(m_pendingActions);
        for (const auto& [index, actions] : batch)
        {
            // An earlier action or a handler may have destroyed the clip since its frame was
            // queued.
            if (m_clips[static_cast<size_t>(index)].alive)
            {
                RunActions(*actions, index, nullptr);
            }
        }
    }
    m_pendingActions.clear();  // what is left beyond the bound is dropped
    m_runningActions = false;
}

GFxStoredValue GFxMovieViewImpl::OperandValue(const GFxOperand& operand,
                                              const CallContext* call) const
{
    switch (operand.kind)
    {
        case GFxOperand::Kind::Number:
            return GFxStoredValue::Number(operand.number);
        case GFxOperand::Kind::Boolean:
            return GFxStoredValue::Bool(operand.boolean);
        case GFxOperand::Kind::String:
            return GFxStoredValue::String(operand.text);
        case GFxOperand::Kind::Param:
            // Parameters count from 1, so param 1 reads args[0]. Frame actions run without a call
            // and get an undefined value, as does a parameter the caller did not pass.
            if (call != nullptr && operand.param >= 1 && operand.param <= call->count)
            {
                return GFxStoredValue(call->args[operand.param - 1]);
            }
            return {};
        case GFxOperand::Kind::None:
            break;
    }
    return {};
}

// Runs a list in order for one clip: a frame's actions with no call, a function's with the root as
// owner. Clips are looked up by index for each action, because Duplicate or a command handler can
// move m_clips in the middle of the list.
void GFxMovieViewImpl::RunActions(const std::vector<GFxAction>& actions, int32_t owner,
                                  CallContext* call)
{
    const auto operand = [&](const GFxAction& action, size_t i) -> GFxStoredValue {
        return i < action.operands.size() ? OperandValue(action.operands[i], call)
                                          : GFxStoredValue();
    };

    for (const GFxAction& action : actions)
    {
        // The count is shared by all lists of a run, and an earlier Return ends the rest of its
        // function here.
        if (m_actionsRun++ >= kMaxActionsPerRun || (call != nullptr && call->returned))
        {
            return;
        }
        int32_t target = owner;
        if (action.target.kind != GFxOperand::Kind::None)
        {
            // An empty path means the owner, while an unknown one gives -1 and the cases that need
            // a target do nothing.
            target = ResolveTarget(ValueText(OperandValue(action.target, call)), owner);
        }
        const bool hasTarget = target >= 0 && m_clips[static_cast<size_t>(target)].alive;
        const GFxStoredValue first = operand(action, 0);
        switch (action.op)
        {
            case GFxActionOp::SetFrame:
            case GFxActionOp::GotoAndPlay:
            {
                if (!hasTarget)
                {
                    break;
                }
                const bool play = action.op == GFxActionOp::GotoAndPlay;
                double number = 0.0;
                // Only a real number is taken as a frame; a Boolean or a string is looked up as a
                // label. The clamp keeps the cast defined, and the cast cuts fractions, so 2.7
                // goes to frame 2.
                if (first.GetType() == GFxValue::Number && ToFiniteNumber(first, &number))
                {
                    GotoFrame(target, static_cast<uint32_t>(std::clamp(number, 1.0, 1.0e6)), play,
                              true);
                }
                else if (const uint32_t frame =
                             m_clips[static_cast<size_t>(target)].node->FindLabel(ValueText(first));
                         frame != 0)
                {
                    GotoFrame(target, frame, play, true);
                }
                break;
            }
            case GFxActionOp::Play:
            case GFxActionOp::Stop:
                if (hasTarget)
                {
                    GFxClipInstance& clip = m_clips[static_cast<size_t>(target)];
                    clip.playing = action.op == GFxActionOp::Play && clip.node->frameCount > 1;
                }
                break;
            case GFxActionOp::SetText:
                // Clip text is UTF-16, so a wide string is taken as it is and other kinds go
                // through UTF-8.
                if (hasTarget)
                {
                    m_clips[static_cast<size_t>(target)].text =
                        first.GetType() == GFxValue::StringW ? first.GetStringW()
                                                             : base::Utf8ToUtf16(ValueText(first));
                }
                break;
            case GFxActionOp::CopyText:
            {
                const int32_t from = ResolveTarget(ValueText(first), owner);
                if (hasTarget && from >= 0 && m_clips[static_cast<size_t>(from)].alive)
                {
                    m_clips[static_cast<size_t>(target)].text =
                        m_clips[static_cast<size_t>(from)].text;
                }
                break;
            }
            case GFxActionOp::SetVisible:
            {
                double number = 0.0;
                if (hasTarget && ToFiniteNumber(first, &number))
                {
                    m_clips[static_cast<size_t>(target)].visible = number != 0.0;
                }
                break;
            }
            case GFxActionOp::Set:
            {
                double number = 0.0;
                if (hasTarget && ToFiniteNumber(first, &number))
                {
                    SetProperty(m_clips[static_cast<size_t>(target)], action.property, number);
                }
                break;
            }
            case GFxActionOp::FSCommand:
                RaiseFSCommand(ValueText(first), ValueText(operand(action, 1)));
                break;
            case GFxActionOp::Duplicate:
                // The copy becomes a sibling of its source, which rules out the root. A name that
                // is empty or already used there makes no copy.
                if (hasTarget && target != 0)
                {
                    CopySubtree(target, m_clips[static_cast<size_t>(target)].parent,
                                ValueText(first));
                }
                break;
            // With operands "icon" and "a.png" the handler gets the command OnLoadInit and the
            // text "name:=icon;url:=a.png".
            case GFxActionOp::LoadClip:
                // The clip's file is the host's to open; the movie only tells it where.
                RaiseFSCommand("OnLoadInit", "name:=" + ValueText(first) +
                                                 ";url:=" + ValueText(operand(action, 1)));
                break;
            case GFxActionOp::Return:
                // Outside a function call there is nobody to answer, so a Return in a frame's
                // actions is passed over.
                if (call != nullptr)
                {
                    *call->result = first;
                    call->returned = true;
                }
                break;
            case GFxActionOp::ReturnText:
            {
                // What the player typed into a field, as the movie's own text; nothing for a
                // missing clip.
                const int32_t from = ResolveTarget(ValueText(first), owner);
                // If the clip is missing, returned stays false and the function goes on with its
                // next action.
                if (call != nullptr && from >= 0 && m_clips[static_cast<size_t>(from)].alive)
                {
                    *call->result =
                        GFxStoredValue::StringW(m_clips[static_cast<size_t>(from)].text);
                    call->returned = true;
                }
                break;
            }
            case GFxActionOp::ReturnArray:
                if (call != nullptr)
                {
                    std::vector<GFxStoredValue> values;
                    for (size_t i = 0; i < action.operands.size(); ++i)
                    {
                        values.push_back(operand(action, i));
                    }
                    // The values go to the variable at kReturnArrayPath and the call itself
                    // answers just true; the caller fetches them with GetVariableArray. Each such
                    // return writes to the same path, so they should be read before another call.
                    SetReturnArray(std::move(values));
                    *call->result = GFxStoredValue::Bool(true);
                    call->returned = true;
                }
                break;
            case GFxActionOp::SetVariable:
            {
                // What the movie tells the game through its variables (a size it reports).
                const GFxStoredValue value = operand(action, 1);
                // Written straight to the store and not to the journal, which takes variable
                // writes only through the SetVariable method.
                m_variables.Set(ValueText(first), value.View());
                break;
            }
        }
    }
}

// Records the command first, so the journal has it even with no handler set. The text is cut by
// GFxCutFSCommandArgs before both, so the journal and the handler see the same arguments.
void GFxMovieViewImpl::RaiseFSCommand(std::string_view command, std::string_view args)
{
    const std::string commandText(command);
    const std::string argsText(GFxCutFSCommandArgs(args));
    m_journal.RecordFSCommand(commandText.c_str(), argsText.c_str());
    if (GFxPtr<GFxFSCommandHandler> handler = m_fsHandler)
    {
        // The local references keep the handler and the view alive through the callback, which may
        // replace the handler or release the view.
        GFxPtr<GFxMovieViewImpl> self = GFxPtr<GFxMovieViewImpl>::Share(this);
        handler->Callback(this, commandText.c_str(), argsText.c_str());
    }
}

// ---- Calls and variables

bool GFxMovieViewImpl::Invoke(const char* method, GFxValue* result, const GFxValue* args,
                              uint32_t count)
{
    AssertMainThread("Invoke");
    if (args == nullptr)
    {
        count = 0;
    }
    m_lastResult = {};
    if (method == nullptr)
    {
        if (result != nullptr)
        {
            *result = {};
        }
        return false;
    }
    // Recorded before the depth test, so calls that are cut off show in the journal too.
    m_journal.RecordInvoke(method, args, count);
    if (m_callDepth >= kMaxCallDepth)
    {
        // A handler that calls back into the movie without end is cut off here.
        if (result != nullptr)
        {
            *result = {};
        }
        return false;
    }
    ++m_callDepth;
    // A call from a handler gets a budget of its own. Afterwards the larger count stays: if the
    // outer run stood at 40 and this call used 5, it goes on from 40, so nested calls cannot renew
    // the outer budget.
    const size_t outerActions = m_actionsRun;
    m_actionsRun = 0;
    GFxStoredValue answer;
    bool known = InvokeNative(method, args, count, &answer);
    if (!known)
    {
        // Native methods come first, so a movie function of the same name is reached only when
        // InvokeNative declines.
        if (const GFxFunction* function = m_data.FindFunction(method))
        {
            CallContext call{args, count, &answer, false};
            RunActions(function->actions, 0, &call);
            known = true;
        }
    }
    if (!known)
    {
        // Every unknown call is counted, but only the first name is kept.
        if (m_unknownCalls++ == 0)
        {
            m_firstUnknownCall = method;
        }
    }
    // Runs frames the function jumped to before the caller gets its answer. Inside an outer run
    // this returns at once and the outer loop takes them.
    RunPendingActions();
    m_actionsRun = std::max(m_actionsRun, outerActions);
    --m_callDepth;
    // The result is a view of this member, not of the local answer, which ends with the call. The
    // next Invoke overwrites it, so the caller must be done with the result, or have copied it, by
    // then.
    m_lastResult = std::move(answer);
    if (result != nullptr)
    {
        *result = m_lastResult.View();
    }
    return known;
}

bool GFxMovieViewImpl::GetVariable(GFxValue* value, const char* path) const
{
    if (path == nullptr || value == nullptr)
    {
        return false;
    }
    // Reads are recorded whether or not the variable exists.
    m_journal.RecordGetVariable(path);
    return m_variables.Get(value, path);
}

bool GFxMovieViewImpl::GetVariableArray(const char* path, uint32_t index, GFxValue* values,
                                        uint32_t count) const
{
    if (path == nullptr)
    {
        return false;
    }
    m_journal.RecordGetVariable(path);
    return m_variables.GetArray(path, index, values, count);
}

bool GFxMovieViewImpl::GetVariableArray(const char* path, uint32_t index, float* values,
                                        uint32_t count) const
{
    if (path == nullptr)
    {
        return false;
    }
    m_journal.RecordGetVariable(path);
    return m_variables.GetArray(path, index, values, count);
}

bool GFxMovieViewImpl::SetVariable(const char* path, const GFxValue& value)
{
    // An empty path is refused before the journal sees it, so only writes with a path are
    // recorded.
    if (path == nullptr || *path == '\0')
    {
        return false;
    }
    m_journal.RecordSetVariable(path, value);
    return m_variables.Set(path, value);
}

void GFxMovieViewImpl::SetReturnArray(std::vector<GFxStoredValue> values)
{
    m_variables.SetArray(kReturnArrayPath, std::move(values));
}
