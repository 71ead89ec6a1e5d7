/*
 * Connects a form object to its clip through strings built from the clip path: function names to
 * invoke, event names to bind and widget paths. SetNames therefore has to run before any of these
 * calls. The form keeps the keys of its bound events so that its destructor can unbind them. Child
 * handling is separate: a parent queues requests with initialisation data, a new child's request
 * is looked up by form id and clip path, and removing the child cancels the request that matches
 * it exactly.
 */
#include "game/game/src/frontend/scaleformfrontend/baseform.h"

#include <algorithm>
#include <array>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "engine/util/dictionary.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/gfx.h"

namespace
{
GFxValue Bool(bool value)
{
    return GFxValue::MakeBool(value);
}
}  // namespace

// ----------------------------------------------------------------------------------------
// Life and hooks

BaseForm::BaseForm(SFMovie* movie) : m_movie(movie) {}

BaseForm::~BaseForm()
{
    // A movie that is not null must still be alive here, since its callbacks are removed through
    // the plain pointer.
    if (m_movie != nullptr)
    {
        for (const Dictionary::Key key : m_handlers)
        {
            m_movie->RemoveCallback(key);
        }
    }
}

void BaseForm::Initialize(const ChildRequest&) {}
void BaseForm::OnUnload() {}
void BaseForm::OnUpdate(float) {}
void BaseForm::OnVisibilityChanged(bool) {}
void BaseForm::OnChildAdded(BaseForm*) {}
void BaseForm::OnChildRemoved(BaseForm*) {}
void BaseForm::OnLayout(int32_t, int32_t, float, int32_t, int32_t, int32_t, int32_t) {}

bool BaseForm::IsHomeScreen() const
{
    return false;
}

bool BaseForm::KeepsSessionView() const
{
    return false;
}

// Renaming does not rebind anything: handlers registered earlier stay under the old clip path.
void BaseForm::SetNames(std::string clipPath, std::string url, std::string formId)
{
    m_clipPath = std::move(clipPath);
    m_url = std::move(url);
    m_formId = std::move(formId);
}

// ----------------------------------------------------------------------------------------
// Calls into the clip

bool BaseForm::Invoke(const char* name, GFxValue* result, const GFxValue* args, uint32_t count)
{
    if (m_movie == nullptr || name == nullptr)
    {
        return false;
    }
    // A screen form's clip is drawn by its own screen movie: the call goes to that movie's
    // root function of the name.
    if (FormScreenMovie* screen = !m_formId.empty() ? FormScreenMovie::Find(m_formId) : nullptr)
    {
        // Once a screen movie is found, the hosting movie is no fallback: without a view on the
        // screen movie the call fails. The name goes out bare, as the function sits at that
        // movie's root.
        GFxPtr<GFxMovieView> view(screen->GetMovieView());
        if (!view)
        {
            return false;
        }
        GFxValue answer;
        const bool invoked = view->Invoke(name, result != nullptr ? &answer : nullptr, args, count);
        if (invoked && result != nullptr)
        {
            *result = answer;
        }
        return invoked;
    }
    GFxPtr<GFxMovieView> view(m_movie->GetMovieView());
    if (!view)
    {
        return false;
    }
    // For a clip path "_root.menu" and the name "Receive_X" this calls "_root.menu.Receive_X".
    const std::string path = m_clipPath + "." + name;
    // A missing function leaves the caller's value as it was, whatever the view wrote.
    GFxValue answer;
    const bool invoked =
        view->Invoke(path.c_str(), result != nullptr ? &answer : nullptr, args, count);
    if (invoked && result != nullptr)
    {
        *result = answer;
    }
    return invoked;
}

bool BaseForm::InvokeNoResult(const char* name, const GFxValue* args, uint32_t count)
{
    return Invoke(name, nullptr, args, count);
}

void BaseForm::RegisterHandler(const char* eventName, EventDelegate handler)
{
    if (m_movie == nullptr || eventName == nullptr)
    {
        return;
    }
    const std::string command = m_clipPath + "." + eventName;
    const Dictionary::Key key = Dictionary::Instance().GetKey(command.c_str());
    m_movie->AddCallback(key, handler);
    // Registering the same event again hands the new handler to the movie but records the key
    // once, so the destructor removes each command a single time.
    if (std::find(m_handlers.begin(), m_handlers.end(), key) == m_handlers.end())
    {
        m_handlers.push_back(key);
    }
}

SFWidget* BaseForm::CreateWidget(const char* relativePath)
{
    if (m_movie == nullptr)
    {
        return nullptr;
    }
    // A null relative path gives a widget for the clip itself. Callers supply any separator at the
    // start of the relative path.
    const std::string path = m_clipPath + (relativePath != nullptr ? relativePath : "");
    return m_movie->AddBoundWidget(new SFWidget(m_movie, path.c_str()));
}

void BaseForm::ReleaseWidget(SFWidget* widget)
{
    if (m_movie != nullptr)
    {
        m_movie->RemoveWidget(widget);
    }
}

void BaseForm::SetClipVisible(bool visible)
{
    if (visible == m_visible)
    {
        return;
    }
    // Stored before the view is looked up, so IsClipVisible tells what was last asked for, even
    // when there was no view to send it to.
    m_visible = visible;
    if (m_movie == nullptr)
    {
        return;
    }
    GFxPtr<GFxMovieView> view(m_movie->GetMovieView());
    if (!view)
    {
        return;
    }
    // The function belongs to the movie's root and takes the clip path as an argument, so the view
    // is called directly; Invoke would put the clip path before the name.
    const std::array<GFxValue, 2> args{GFxValue::MakeString(m_clipPath.c_str()), Bool(visible)};
    view->Invoke("Receive_SetVisible", nullptr, args.data(), static_cast<uint32_t>(args.size()));
}

bool BaseForm::SetVisible(bool visible)
{
    if (m_movie == nullptr)
    {
        return false;
    }
    m_movie->SetVisible(visible);
    // Reads the state back, so the answer is whether the movie ended up as asked. The clip's own
    // flag, m_visible, is not touched.
    return m_movie->IsVisible() == visible;
}

// ----------------------------------------------------------------------------------------
// Children

BaseForm* BaseForm::FindChildForm(std::string_view name) const
{
    for (BaseForm* child : m_children)
    {
        if (base::EqualsNoCase(child->GetFormId(), name))
        {
            return child;
        }
    }
    return nullptr;
}

// Neither sets the child's parent nor looks for duplicates: the caller pairs this with SetParent
// and adds a form once. The child must not be null, since searches read its form id.
void BaseForm::AddChild(BaseForm* child)
{
    m_children.push_back(child);
    OnChildAdded(child);
}

void BaseForm::RemoveChild(BaseForm* child)
{
    const auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found == m_children.end())
    {
        dbTracef("Trying to remove child[%s] that the parent[%s] doesn't know about",
                 child != nullptr ? child->GetClipPath().c_str() : "", m_clipPath.c_str());
        return;
    }
    // The hook runs while the child is still listed, and the child must stay alive through it
    // because its names are read next.
    OnChildRemoved(child);
    // Only requests naming this exact clip go; one queued for any clip of the same form stays for
    // a later child.
    CancelChildRequests(child->GetFormId(), child->GetClipPath());
    // OnChildRemoved may have changed the list: erase by value.
    const auto again = std::find(m_children.begin(), m_children.end(), child);
    if (again != m_children.end())
    {
        m_children.erase(again);
    }
}

bool BaseForm::QueueChildRequest(const std::string& formId, InitInfoData* data)
{
    return QueueChildRequestAt(formId, std::string(), data);
}

bool BaseForm::QueueChildRequestAt(const std::string& formId, const std::string& clipPath,
                                   InitInfoData* data)
{
    for (const ChildRequest& request : m_childRequests)
    {
        // Both parts are compared, so a request for any clip and one for a particular clip of the
        // same form can wait side by side.
        if (request.formId == formId && request.clipPath == clipPath)
        {
            return false;
        }
    }
    // The handle is made only after the duplicate check; made earlier, it would delete data that a
    // refused caller still owns.
    m_childRequests.push_back(ChildRequest{formId, clipPath, InitDataHandle(data)});
    return true;
}

void BaseForm::CancelChildRequests(const std::string& formId, const std::string& clipPath)
{
    std::erase_if(m_childRequests, [&](const ChildRequest& request)
                  { return request.formId == formId && request.clipPath == clipPath; });
}

// Copies without dequeuing: the request stays queued until it is cancelled, and both copies share
// the same initialisation data.
void BaseForm::TakeChildRequest(const std::string& formId, const std::string& clipPath,
                                ChildRequest& out) const
{
    const ChildRequest* single = nullptr;
    const ChildRequest* lastAnyClip = nullptr;
    size_t candidates = 0;
    for (const ChildRequest& request : m_childRequests)
    {
        if (request.formId != formId)
        {
            continue;
        }
        ++candidates;
        single = &request;
    }
    if (candidates == 0)
    {
        return;
    }
    // A lone request for the form is used whatever clip path it names, so one queued for "a.b"
    // also serves a child at "a.c".
    if (candidates == 1)
    {
        out = *single;
        return;
    }
    // With several requests, an exact clip path wins over one for any clip. If "" and "a.b" are
    // queued, a child at "a.b" gets the second and a child at "a.c" the first.
    for (const ChildRequest& request : m_childRequests)
    {
        if (request.formId == formId && request.clipPath == clipPath)
        {
            out = request;
            return;
        }
        // Only remembered, not returned, because an exact match may still follow. If neither kind
        // is found, `out` keeps its old content.
        if (request.formId == formId && request.clipPath.empty())
        {
            lastAnyClip = &request;
        }
    }
    if (lastAnyClip != nullptr)
    {
        out = *lastAnyClip;
    }
}
