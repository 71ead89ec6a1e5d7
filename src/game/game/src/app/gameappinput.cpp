// The application's input handler and the screenshot key.
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/platform/time.h"
#include "game/game/src/app/console/console.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameappdata.h"
#include "game/gamemodui/modui.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/renderanim/screenshot.h"

// Offers each input event to its possible takers in a fixed order and returns true at the first
// one that consumes it: Alt+F4, the console, the push-to-talk key, then the screenshot key. The
// idle time of the event's device restarts before any of that, so consumed events count as
// activity too, and every event not from the keyboard counts as mouse input. Alt+F4 comes ahead of
// the console and is consumed even when there is neither a front end nor a session to ask. The
// screenshot is taken when its key is released.
bool GameApp::OnInputEvent(const Plat::InputEvent& event)
{
    Data& d = *m_data;
    if (event.device == Plat::InputDevice_Keyboard)
    {
        d.timeSinceKeyboardInput = 0.0f;
    }
    else
    {
        d.timeSinceMouseInput = 0.0f;
    }

    // Alt+F4 asks to quit.
    if (event.type == Plat::InputEvent_KeyPress && event.key == Plat::Key_F4 &&
        Plat::Input::IsKeyPressed(Plat::Key_Alt))
    {
        if (d.mode == MODE_FrontEnd && d.frontEnd != nullptr)
        {
            d.frontEnd->Quit();
        }
        else if (d.mode == MODE_Game && d.gameObj != nullptr)
        {
            d.gameObj->QuitGame(false);
        }
        return true;
    }

    if (Console* console = Console::Instance();
        console != nullptr && console->HandleInput(event, false) != Console::kNotConsumed)
    {
        return true;
    }

    if (event.key == Plat::Key_Grave &&
        (event.type == Plat::InputEvent_KeyPress || event.type == Plat::InputEvent_KeyRelease))
    {
        Net::NetworkManager* network = Net::NetworkManager::Get();
        Net::VoiceInterface* voice = network != nullptr ? network->GetVoiceInterface() : nullptr;
        const bool down = event.type == Plat::InputEvent_KeyPress;
        // Only a change of the key's state reaches the voice interface. A repeated press while the
        // key is held finds `down` equal to the stored state and goes on as not consumed.
        if (voice != nullptr && voice->IsPushToTalk() && down != d.pushToTalkDown)
        {
            d.pushToTalkDown = down;
            voice->SetTalkKeyDown(down);
            return true;
        }
    }

    if (event.type == Plat::InputEvent_KeyRelease && event.key == Plat::Key_PrintScreen)
    {
        TakeScreenshotFromKey();
        return true;
    }
    return false;
}

void GameApp::TakeScreenshotFromKey()
{
    Data& d = *m_data;
    const bool multiplayer =
        d.mode == MODE_Game && (d.gameInfo.GetGameType() & GameInfo::kMultiplayerTypes) != 0;
    const int64_t now = Plat::Time::GetClock().CalendarSeconds();
    // The limit itself still refuses: after a picture at second 100, second 103 is refused (3 <=
    // 3) and 104 goes through.
    if (multiplayer && (now - d.lastMultiplayerScreenshot <= kMultiplayerScreenshotSeconds ||
                        d.lastMultiplayerScreenshot > now))
    {
        dbTracef("APP -- Screenshot refused: the last one is too recent");
        return;
    }
    const Plat::Time::DateTime when = Plat::Time::TimeNow();
    const std::string name =
        db::Format("SCREEN:Screenshot_%04d-%02d-%02d_%02d-%02d-%02d.tga", when.year, when.month,
                   when.day, when.hour, when.minute, when.second);
    const bool withoutUI =
        Plat::Input::IsKeyPressed(Plat::Key_Control) && Plat::Input::IsKeyPressed(Plat::Key_Shift);
    ModUI* ui = ModUI::Instance();
    if (withoutUI && ui != nullptr)
    {
        // The flags are put back only after the picture. The frame between is drawn with the UI
        // hidden and a frame time of 0.
        const uint32_t flags = ui->GetVisibleFlags();
        ui->SetVisibleFlags(0);
        RenderFrame(0.0f);
        TakeScreenshot(name, false, false);
        ui->SetVisibleFlags(flags);
    }
    else
    {
        TakeScreenshot(name, !withoutUI, false);
    }
    if (multiplayer)
    {
        // Noted only for a picture that was requested, so a refused key press does not lengthen
        // the wait.
        d.lastMultiplayerScreenshot = now;
    }
}
