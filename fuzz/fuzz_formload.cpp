// Fuzz target: the form-hosting movie's load and unload events over arbitrary text. Each line
// of the input is one event ("L" or "U" and the argument text). Parsing must read no more than
// its limit and give tokens without separators; the form tree must stay consistent (each
// form's parent listed and knowing it as a child) and every form must be destroyed exactly
// once when the registry goes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzzcheck.h"
#include "game/game/src/frontend/scaleformfrontend/formfactory.h"
#include "game/scaleform/sfmovie.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
using fuzzsupport::Check;

int g_alive = 0;

class CountedForm : public BaseForm
{
public:
    static constexpr const char* kFormId = "player_list_panel";
    explicit CountedForm(SFMovie* movie) : BaseForm(movie) { ++g_alive; }
    ~CountedForm() override { --g_alive; }
    void Initialize(const ChildRequest&) override
    {
        // Requests of children to come, some for this clip's own path.
        QueueChildRequest("main_menu", nullptr);
        QueueChildRequestAt("player_list_panel", GetClipPath() + ".x", nullptr);
    }
};

class CountedMenu : public CountedForm
{
public:
    static constexpr const char* kFormId = "main_menu";
    using CountedForm::CountedForm;
};

void CheckArgs(std::string_view text)
{
    size_t bytes = 0;
    for (const auto& [key, value] : ParseFormArgs(text))
    {
        for (const std::string* token : {&key, &value})
        {
            Check(token->find(';') == std::string::npos);
            Check(token->find(":=") == std::string::npos);
            bytes += token->size();
        }
    }
    Check(bytes <= kMaxFormArgsBytes);
}

void CheckTree(const FormRegistry& registry)
{
    for (const auto& form : registry.GetForms())
    {
        Check(!form->GetClipPath().empty());
        if (BaseForm* parent = form->GetParent())
        {
            bool listed = false;
            for (const auto& other : registry.GetForms())
            {
                listed = listed || other.get() == parent;
            }
            Check(listed);
            bool known = false;
            for (BaseForm* child : parent->GetChildren())
            {
                known = known || child == form.get();
            }
            Check(known);
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    GFxPtr<RecordingMovieDef> definition(GFxNew<RecordingMovieDef>("forms.uid", 800.0f, 600.0f));
    GFxPtr<GFxMovieView> view(definition->CreateInstance(true));
    SFMovie movie(view.Get(), "forms");
    {
        FormRegistry registry(&movie);
        registry.Register<CountedForm>();
        registry.Register<CountedMenu>();
        size_t start = 0;
        while (start < input.size())
        {
            size_t end = input.find('\n', start);
            if (end == std::string_view::npos)
            {
                end = input.size();
            }
            const std::string_view line = input.substr(start, end - start);
            start = end + 1;
            if (line.empty())
            {
                continue;
            }
            const std::string args(line.substr(1));
            CheckArgs(args);
            if (line[0] == 'U')
            {
                registry.OnUnload(args.c_str());
            }
            else
            {
                registry.OnLoadInit(args.c_str());
            }
            CheckTree(registry);
            Check(static_cast<size_t>(g_alive) == registry.GetForms().size());
        }
    }
    Check(g_alive == 0);
    return 0;
}
