#pragma once

// Form factories, their registry and the form tree of a form-hosting movie. The movie loads
// clips into itself and reports "OnLoadInit" and "OnUnload" with arguments such as
// "name:=_root.a.b;url:=forms/player_list_panel.swf"; the registry makes the form the url's
// stem names, wires it below the form of the nearest enclosing clip, and destroys forms
// (children first) when their clips unload. The form manager owns one registry and forwards
// the movie's events to it.
//
// Threads: main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"

class SFMovie;

// Makes the forms of one form id.
class FormFactory
{
public:
    virtual ~FormFactory() = default;
    virtual const char* GetFormId() const = 0;
    // A new form hosted by `movie`, owned by the caller; null when it cannot be made.
    virtual BaseForm* CreateForm(SFMovie* movie) = 0;
};

// The factory of one form class; the class names its id in `kFormId`.
template <typename Form>
class FactoryT : public FormFactory
{
public:
    const char* GetFormId() const override { return Form::kFormId; }
    BaseForm* CreateForm(SFMovie* movie) override;
};

// ---- The movie's event arguments
using FormArgs = std::vector<std::pair<std::string, std::string>>;

// Bytes of an event's argument text read; the rest is ignored.
inline constexpr size_t kMaxFormArgsBytes = 1024;

// Pairs "key:=value" separated by ";", in order; white space belongs to the tokens. Reads at
// most kMaxFormArgsBytes bytes (and stops at a NUL).
FormArgs ParseFormArgs(std::string_view text);
// The value of the first pair with exactly this key, or null.
const std::string* FindFormArg(const FormArgs& args, std::string_view key);

// The registry key of a form id: djb2 over the id's bytes taken as signed 8-bit values, the
// terminating NUL included; null gives 5381.
uint32_t HashFormId(const char* formId);
// The stem of a url: after its last "/" and before its last ".".
std::string FormIdOfUrl(std::string_view url);

// The factories by key and the forms of one hosting movie.
class FormRegistry
{
public:
    // `host` is the movie the forms live in (not owned).
    explicit FormRegistry(SFMovie* host);
    // Destroys the remaining forms (each top-level form with its subtree, children first).
    ~FormRegistry();
    FormRegistry(const FormRegistry&) = delete;
    FormRegistry& operator=(const FormRegistry&) = delete;

    // Takes over `factory`; the first factory of a key wins (false for a later one, which is
    // deleted).
    bool RegisterFactory(std::unique_ptr<FormFactory> factory);
    // Puts `factory` in the place of the one of its form id, registered or not (how a test
    // stands in for one of the program's own forms).
    void ReplaceFactory(std::unique_ptr<FormFactory> factory);
    template <typename Form>
    bool Register()
    {
        return RegisterFactory(std::make_unique<FactoryT<Form>>());
    }
    size_t GetFactoryCount() const { return m_factories.size(); }
    // The form ids of the registered factories, in the order of their keys.
    std::vector<std::string> GetFormIds() const;

    // A new form of `type` hosted by the host movie (owned by the caller); traces and answers
    // null for an unregistered type.
    BaseForm* CreateFormByType(const std::string& type);

    // The movie's "OnLoadInit" and "OnUnload": the "name" and "url" arguments. A missing or
    // empty name or url traces and changes nothing.
    void OnLoadInit(const char* args);
    void OnUnload(const char* args);

    // Makes, wires and keeps the form of the clip; null when none was made.
    BaseForm* CreateClipForm(const std::string& clipPath, const std::string& url);
    // Destroys the form of exactly this clip path and url with its subtree, children first;
    // false when there is none.
    bool RemoveForm(const std::string& clipPath, const std::string& url);
    // Destroys every form.
    void RemoveAll();
    // The form of the nearest enclosing clip (prefixes cut at "." compared without regard to
    // case), or null.
    BaseForm* FindParentForm(const BaseForm* form) const;
    // The first form whose form id equals `formId` exactly, or null.
    BaseForm* FindForm(std::string_view formId) const;

    // In order of creation.
    const std::vector<std::unique_ptr<BaseForm>>& GetForms() const { return m_forms; }

    // The UI scale handed to OnLayout; the movie manager's when one exists, else this one.
    void SetUIScale(float scale) { m_uiScale = scale; }

private:
    float CurrentUIScale() const;

    SFMovie* m_host;  // not owned
    std::map<uint32_t, std::unique_ptr<FormFactory>> m_factories;
    std::vector<std::unique_ptr<BaseForm>> m_forms;
    float m_uiScale = 1.0f;
};

void TraceFormFactoryCreate(const char* formId);

template <typename Form>
BaseForm* FactoryT<Form>::CreateForm(SFMovie* movie)
{
    TraceFormFactoryCreate(Form::kFormId);
    return new (std::nothrow) Form(movie);
}
