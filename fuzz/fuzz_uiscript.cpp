// Fuzz target: the UI script reader over arbitrary text. A refused script must leave the
// output as it was and say why with the "UI -- " prefix; an accepted one holds between one
// and the step limit of steps, each within the reader's bounds.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzzcheck.h"
#include "game/scaleform/uiscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using fuzzsupport::Check;

void CheckStep(const UIScriptStep& step)
{
    Check(step.frame >= 0 && step.frame <= UIScript::kMaxFrame);
    Check(step.text.size() <= UIScript::kMaxText && step.movie.size() <= UIScript::kMaxText);
    Check(step.args.size() <= UIScript::kMaxArgs);
    Check(step.layer >= 0 && step.layer <= UIScript::kMaxLayer);
    if (step.atPoint)
    {
        Check(std::isfinite(step.x) && step.x >= 0.0f && step.x <= 1.0f);
        Check(std::isfinite(step.y) && step.y >= 0.0f && step.y <= 1.0f);
    }
    else if (!step.clip.empty())
    {
        Check(!step.movie.empty() && step.clip[0] == '/');
    }
    if (step.kind == UIScriptStep::Kind::Shot)
    {
        Check(IsValidUIShotName(step.text));
    }
    if (step.kind == UIScriptStep::Kind::Popup)
    {
        Check(!step.text.empty() && !step.args.empty() &&
              step.args.size() <= UIScript::kMaxPopupItems);
        for (const std::string& item : step.args)
        {
            Check(!item.empty());
        }
    }
    Check(!(step.afterPrevious && step.simulationFrame));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    UIScript script;
    script.file = "unchanged";
    std::string error;
    if (!ReadUIScriptText(text, "fuzz.lua", script, error))
    {
        Check(error.rfind("UI -- ", 0) == 0);
        Check(script.file == "unchanged" && script.steps.empty());
        return 0;
    }
    Check(!script.steps.empty() && script.steps.size() <= UIScript::kMaxSteps);
    for (const UIScriptStep& step : script.steps)
    {
        CheckStep(step);
    }
    return 0;
}
