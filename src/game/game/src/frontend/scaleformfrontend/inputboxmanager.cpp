/*
 * Asks the player for text through a Flash movie and hands the entry to whoever asked. Show fills
 * the movie and appends the caller's delegate to m_requests; both button callbacks end in Answer,
 * which takes the front delegate, calls it and closes the box once the queue runs dry.
 * m_modalRaised pairs each Raise of the modal tracker with one Lower, so overlapping requests and
 * repeated closes keep its count balanced.
 */
#include "game/game/src/frontend/scaleformfrontend/inputboxmanager.h"

#include "engine/base/stringhelpers.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"
#include "game/gamemodui/panels/ingamemessageboxmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "kits/gfx/gfx.h"

namespace
{
constexpr int32_t kSoundCancel = 1;
constexpr int32_t kSoundClick = 2;
}  // namespace

InputBoxManager::InputBoxManager(ModalTracker* modal)
    : BaseSFEManager(kMovieName, PanelMovieIDs::kInputBoxManager), m_modal(modal)
{
    RegisterCallbacks();
}

InputBoxManager::InputBoxManager(GFxMovieView* view, ModalTracker* modal)
    : BaseSFEManager(view, kMovieName, PanelMovieIDs::kInputBoxManager), m_modal(modal)
{
    RegisterCallbacks();
}

void InputBoxManager::RegisterCallbacks()
{
    SetVisibleQuiet(false);
    RegisterCallback("OnClickOk", fastdelegate::MakeDelegate(this, &InputBoxManager::OnClickOk));
    RegisterCallback("OnClickClose",
                     fastdelegate::MakeDelegate(this, &InputBoxManager::OnClickClose));
}

void InputBoxManager::Show(const LocString& title, const LocString& text, int32_t number,
                           ResultDelegate result)
{
    GFxPtr<GFxMovieView> view(GetMovieView());
    if (view)
    {
        const GFxValue args[3] = {GFxValue::MakeStringW(title.c_str()),
                                  GFxValue::MakeStringW(text.c_str()),
                                  GFxValue::MakeNumber(static_cast<double>(number))};
        view->Invoke("Receive_PopulateInputBox", nullptr, args, 3);
    }
    // A second Show while the box is visible skips this block, so two waiting requests still hold
    // a single raise on the tracker.
    if (!IsVisible())
    {
        SetVisible(true);
        if (m_modal != nullptr && !m_modalRaised)
        {
            m_modal->Raise();
            m_modalRaised = true;
        }
    }
    m_requests.push_back(result);
}

void InputBoxManager::Close()
{
    SetVisible(false);
    if (m_modal != nullptr && m_modalRaised)
    {
        m_modal->Lower();  // once per raise, however often the box is closed
    }
    m_modalRaised = false;
    m_requests.clear();
}

void InputBoxManager::OnClickOk(const char*)
{
    LocString entered;
    GFxPtr<GFxMovieView> view(GetMovieView());
    if (view)
    {
        GFxValue answer;
        // The movie answers narrow or wide text; copied before the next call on the view.
        if (view->Invoke("Receive_GetInputText", &answer, nullptr, 0) && answer.IsString() &&
            answer.string != nullptr)
        {
            entered.SetText(ast::Utf8ToWideString(answer.string));
        }
        else if (answer.IsStringW() && answer.stringW != nullptr)
        {
            entered.SetText(std::u16string(answer.stringW));
        }
        const GFxValue reset[1] = {GFxValue::MakeString("")};
        view->Invoke("Receive_SetInputText", nullptr, reset, 1);
    }
    // Without a movie view the request is still answered as accepted, with the text left empty, so
    // the queue cannot stall on a missing movie.
    Answer(1, entered, kSoundClick);
}

void InputBoxManager::OnClickClose(const char*)
{
    Answer(0, LocString(), kSoundCancel);
}

void InputBoxManager::Answer(int32_t accepted, const LocString& text, int32_t sound)
{
    if (m_requests.empty())
    {
        return;  // a click on a box that waits for nothing
    }
    // Copied and popped before the call because the delegate may re-enter this object. If the only
    // request's delegate calls Show, the queue goes from 1 to 0 to 1 and the check below leaves
    // the box open; if it calls Close, the local copy stays valid and the second Close finds
    // m_modalRaised false.
    const ResultDelegate result = m_requests.front();
    m_requests.pop_front();
    // An unset delegate is passed over, yet its request still uses up this click.
    if (result)
    {
        result(accepted, text);
    }
    MonitorServices::Instance().PlayFrontEndSound(sound);
    if (m_requests.empty())
    {
        Close();
    }
}

void InputBoxManager::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                     int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    CentreScaledMovie(width, height, ClampedScreenScale(width, height, scale), left, top,
                      movieWidth, movieHeight);
}
