/*
 * Creates and removes forms as a movie reports its clips loading and unloading. The report's text
 * is split into key and value pairs, the file name in the url gives the form type, and the hash of
 * that type selects the factory. A new form is tied to the form of its nearest enclosing clip,
 * initialized, laid out and then stored. The registry owns the forms, while the links between
 * parent and child are bare pointers, so removal takes a form's children first and then unlinks it
 * from its parent.
 */
#include "game/game/src/frontend/scaleformfrontend/formfactory.h"

#include <algorithm>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/gfx.h"

namespace
{
constexpr std::string_view kSeparator = ":=";

// The token from `pos` up to the end, a ";" or a ":="; `pos` moves past its separator.
std::string NextToken(std::string_view text, size_t& pos)
{
    // For "name:=a;url:=b" from 0 this returns "name" and leaves `pos` at 6; the next call returns
    // "a" and leaves it at 8. At the end of the text it returns an empty token.
    const size_t start = pos;
    while (pos < text.size())
    {
        if (text[pos] == ';')
        {
            std::string token(text.substr(start, pos - start));
            pos += 1;
            return token;
        }
        // A colon without "=" after it is ordinary text and stays in the token.
        if (text.substr(pos, kSeparator.size()) == kSeparator)
        {
            std::string token(text.substr(start, pos - start));
            pos += kSeparator.size();
            return token;
        }
        ++pos;
    }
    return std::string(text.substr(start));
}
}  // namespace

void TraceFormFactoryCreate(const char* formId)
{
    dbTracef("FactoryT - CreateForm %s", formId != nullptr ? formId : "");
}

// ----------------------------------------------------------------------------------------
// Arguments, keys and ids

FormArgs ParseFormArgs(std::string_view text)
{
    text = text.substr(0, std::min(text.size(), kMaxFormArgsBytes));
    // Text after an embedded NUL is ignored; without one, find returns npos and min keeps the
    // whole length.
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    FormArgs args;
    size_t pos = 0;
    while (pos < text.size())
    {
        // The two separators are interchangeable here, so "a;b" also gives key "a" with value "b".
        // A last key with nothing after it gets an empty value. Each pass moves `pos` forward, so
        // the loop ends.
        std::string key = NextToken(text, pos);
        std::string value = NextToken(text, pos);
        args.emplace_back(std::move(key), std::move(value));
    }
    return args;
}

// The first of several equal keys wins, compared with case. The pointer refers into `args` and is
// good only as long as that list is unchanged.
const std::string* FindFormArg(const FormArgs& args, std::string_view key)
{
    for (const auto& [name, value] : args)
    {
        if (name == key)
        {
            return &value;
        }
    }
    return nullptr;
}

uint32_t HashFormId(const char* formId)
{
    uint32_t hash = 5381;
    if (formId == nullptr)
    {
        return hash;
    }
    for (const char* p = formId;; ++p)
    {
        // Bytes are sign-extended before they are added, so 0xE9 adds -23 (modulo 2^32) whether
        // plain char is signed or not.
        const int8_t c = static_cast<int8_t>(static_cast<uint8_t>(*p));
        hash = hash * 33u + static_cast<uint32_t>(static_cast<int32_t>(c));
        // The test follows the update, so the terminating NUL is hashed too: "" gives 5381 * 33 =
        // 177573, while a null id gives 5381.
        if (*p == '\0')
        {
            break;
        }
    }
    return hash;
}

std::string FormIdOfUrl(std::string_view url)
{
    const size_t slash = url.rfind('/');
    const size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = url.rfind('.');
    // A dot before the last slash belongs to a folder: "v1.2/lobby" gives "lobby", as does
    // "ui/lobby.swf".
    const size_t end = dot == std::string_view::npos || dot < begin ? url.size() : dot;
    return std::string(url.substr(begin, end - begin));
}

// ----------------------------------------------------------------------------------------
// The registry

FormRegistry::FormRegistry(SFMovie* host) : m_host(host) {}

FormRegistry::~FormRegistry()
{
    RemoveAll();
}

bool FormRegistry::RegisterFactory(std::unique_ptr<FormFactory> factory)
{
    if (factory == nullptr)
    {
        return false;
    }
    const uint32_t key = HashFormId(factory->GetFormId());
    // The hash alone is the key, so a factory whose id hashes like a registered one is refused and
    // destroyed, and the earlier one stays.
    return m_factories.try_emplace(key, std::move(factory)).second;
}

void FormRegistry::ReplaceFactory(std::unique_ptr<FormFactory> factory)
{
    if (factory != nullptr)
    {
        // The key is computed in its own statement, before the factory is moved from.
        const uint32_t key = HashFormId(factory->GetFormId());
        m_factories[key] = std::move(factory);
    }
}

std::vector<std::string> FormRegistry::GetFormIds() const
{
    std::vector<std::string> ids;
    ids.reserve(m_factories.size());
    for (const auto& [key, factory] : m_factories)
    {
        ids.emplace_back(factory->GetFormId());
    }
    return ids;
}

BaseForm* FormRegistry::CreateFormByType(const std::string& type)
{
    const auto found = m_factories.find(HashFormId(type.c_str()));
    if (found == m_factories.end())
    {
        dbTracef("Unregistered form types : %s", type.c_str());
        return nullptr;
    }
    // The caller takes ownership of the returned form; CreateClipForm puts it straight into a
    // unique_ptr.
    return found->second->CreateForm(m_host);
}

void FormRegistry::OnLoadInit(const char* args)
{
    const FormArgs parsed = ParseFormArgs(args != nullptr ? args : "");
    const std::string* name = FindFormArg(parsed, "name");
    const std::string* url = FindFormArg(parsed, "url");
    if (name == nullptr || name->empty() || url == nullptr || url->empty())
    {
        dbTracef("Form load without a clip name or url: \"%s\"",
                 std::string(args != nullptr ? args : "").substr(0, kMaxFormArgsBytes).c_str());
        return;
    }
    CreateClipForm(*name, *url);
}

void FormRegistry::OnUnload(const char* args)
{
    const FormArgs parsed = ParseFormArgs(args != nullptr ? args : "");
    const std::string* name = FindFormArg(parsed, "name");
    const std::string* url = FindFormArg(parsed, "url");
    if (name == nullptr || name->empty() || url == nullptr || url->empty())
    {
        dbTracef("Form unload without a clip name or url: \"%s\"",
                 std::string(args != nullptr ? args : "").substr(0, kMaxFormArgsBytes).c_str());
        return;
    }
    RemoveForm(*name, *url);
}

float FormRegistry::CurrentUIScale() const
{
    if (const SFMovieManager* manager = SFMovieManager::Instance())
    {
        return manager->GetUIScale();
    }
    return m_uiScale;
}

BaseForm* FormRegistry::CreateClipForm(const std::string& clipPath, const std::string& url)
{
    std::string type = FormIdOfUrl(url);
    std::unique_ptr<BaseForm> form(CreateFormByType(type));
    if (form == nullptr)
    {
        return nullptr;
    }
    // The names must be set before the parent search, which works from the clip path.
    form->SetNames(clipPath, url, std::move(type));
    BaseForm* parent = FindParentForm(form.get());
    form->SetParent(parent);

    BaseForm::ChildRequest request;
    if (parent != nullptr)
    {
        // The parent's request is collected before Initialize so that the form starts with it; a
        // form without a parent gets a default request.
        parent->TakeChildRequest(form->GetFormId(), form->GetClipPath(), request);
    }
    form->Initialize(request);

    GFxViewport viewport;
    float stageWidth = 0.0f;
    float stageHeight = 0.0f;
    int32_t columns = 1;
    int32_t rows = 1;
    if (m_host != nullptr)
    {
        // At least 1, because the buffer size is divided by these counts below.
        columns = std::max(1, m_host->GetHorizontalMonitorCount());
        rows = std::max(1, m_host->GetVerticalMonitorCount());
        GFxPtr<GFxMovieView> view(m_host->GetMovieView());
        if (view)
        {
            view->GetViewport(&viewport);
            if (const GFxMovieDef* definition = view->GetMovieDef())
            {
                stageWidth = definition->GetWidth();
                stageHeight = definition->GetHeight();
            }
        }
    }
    // The layout gets the size of one monitor: a 3840-wide buffer over two columns gives 1920.
    // Without a host or a view the stage size is 0 by 0.
    form->OnLayout(viewport.bufferWidth / columns, viewport.bufferHeight / rows, CurrentUIScale(),
                   viewport.left, viewport.top, static_cast<int32_t>(stageWidth),
                   static_cast<int32_t>(stageHeight));

    if (parent != nullptr)
    {
        // The parent learns of the child after its initialization and layout. The bare pointer
        // stays good because moving the unique_ptr into the list does not move the form.
        parent->AddChild(form.get());
    }
    m_forms.push_back(std::move(form));
    return m_forms.back().get();
}

bool FormRegistry::RemoveForm(const std::string& clipPath, const std::string& url)
{
    const auto found = std::find_if(
        m_forms.begin(), m_forms.end(),
        [&](const auto& form) { return form->GetClipPath() == clipPath && form->GetUrl() == url; });
    if (found == m_forms.end())
    {
        return false;
    }
    // The form leaves the list before its children are removed, since those nested calls erase
    // from the same vector and would invalidate `found`. The local owner keeps it alive until the
    // return, so the children can still unlink themselves from it.
    std::unique_ptr<BaseForm> form = std::move(*found);
    m_forms.erase(found);
    // Each removal takes the child out of the list: walk a copy.
    const std::vector<BaseForm*> children = form->GetChildren();
    for (BaseForm* child : children)
    {
        RemoveForm(child->GetClipPath(), child->GetUrl());
    }
    // The children are gone by now, so OnUnload runs from the innermost forms outwards.
    form->OnUnload();
    if (BaseForm* parent = form->GetParent())
    {
        parent->RemoveChild(form.get());
    }
    return true;
}

void FormRegistry::RemoveAll()
{
    while (!m_forms.empty())
    {
        // The newest top-level form of the remaining ones goes with its subtree; a form whose
        // parent is still listed goes with that parent.
        const BaseForm* top = m_forms.back().get();
        while (top->GetParent() != nullptr)
        {
            top = top->GetParent();
        }
        const std::string clipPath = top->GetClipPath();
        const std::string url = top->GetUrl();
        if (!RemoveForm(clipPath, url))
        {
            // When the search finds no match, the last form is dropped directly; this makes the
            // list shrink on each pass, so the loop ends.
            m_forms.pop_back();
        }
    }
}

BaseForm* FormRegistry::FindParentForm(const BaseForm* form) const
{
    if (form == nullptr)
    {
        return nullptr;
    }
    std::string_view path = form->GetClipPath();
    // For "_root.lobby.list" the paths tried are "_root.lobby" and then "_root", so the nearest
    // enclosing clip with a form wins and clips without one are passed over. Case is ignored here,
    // unlike in RemoveForm. A path without a dot has no parent.
    for (size_t dot = path.rfind('.'); dot != std::string_view::npos; dot = path.rfind('.'))
    {
        path = path.substr(0, dot);
        for (const auto& candidate : m_forms)
        {
            if (base::EqualsNoCase(candidate->GetClipPath(), path))
            {
                return candidate.get();
            }
        }
    }
    return nullptr;
}

BaseForm* FormRegistry::FindForm(std::string_view formId) const
{
    // New forms are appended, so among several forms with the same id the oldest one listed is
    // returned.
    for (const auto& form : m_forms)
    {
        if (form->GetFormId() == formId)
        {
            return form.get();
        }
    }
    return nullptr;
}
