#include "game/game/src/app/console/scriptconsole.h"

#include <memory>

#include "engine/debug/trace.h"
#include "game/game/src/app/console/console.h"

namespace ScriptConsole
{
namespace
{
// The attached script state; deferred commands hold it weakly, so that a command that waits
// past the end of the match finds nothing to run in.
struct Attachment
{
    Velloc* state = nullptr;
};
std::shared_ptr<Attachment> s_attachment;
}  // namespace

bool Attach(Console& console, Velloc& state, const std::string& keyName, Deferrer defer)
{
    s_attachment = std::make_shared<Attachment>(Attachment{&state});
    std::weak_ptr<Attachment> attached = s_attachment;
    console.SetCommandExecutor(
        [attached, defer = std::move(defer)](Velloc& target, Plat::RecursiveMutex* mutex,
                                             const std::string& text)
        {
            const std::shared_ptr<Attachment> current = attached.lock();
            if (current == nullptr || current->state != &target || !defer)
            {
                return Console::DefaultExecutor(target, mutex, text);
            }
            defer(
                [attached, text]
                {
                    if (const std::shared_ptr<Attachment> now = attached.lock();
                        now != nullptr && now->state != nullptr)
                    {
                        Console::DefaultExecutor(*now->state, nullptr, text);
                    }
                });
            return true;  // taken; it runs at the next step boundary
        });
    if (keyName.empty())
    {
        dbTracef("GAME -- Missing 'consoleKey_VESK' from application config file.");
        return false;
    }
    console.RegisterContext(kContextName, keyName, &state, nullptr, kColour);
    return true;
}

void Detach(Console& console, Velloc& state)
{
    console.RemoveContext(&state);
    console.SetCommandExecutor({});
    if (s_attachment != nullptr && s_attachment->state == &state)
    {
        s_attachment.reset();
    }
}
}  // namespace ScriptConsole
