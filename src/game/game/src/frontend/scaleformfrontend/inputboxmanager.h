#pragma once

// The front end's text input box ("input_box" movie, panel slot 69, movie layer 8). Every
// request queues its delegate; OK answers the oldest with (1, the entered text), close with
// (0, empty); the box stays open until the queue is empty. While open it counts as one modal
// dialog of the front end. Main thread.

#include <cstdint>
#include <deque>

#include "engine/base/fastdelegate.h"
#include "engine/localizer/locstring.h"
#include "game/game/src/frontend/scaleformfrontend/basesfemanager.h"

class GFxMovieView;
class ModalTracker;

class InputBoxManager : public BaseSFEManager
{
public:
    static constexpr const char* kMovieName = "input_box";
    static constexpr int32_t kLayer = 8;

    using ResultDelegate =
        fastdelegate::FastDelegate<void(int32_t accepted, const LocString& text)>;

    // The modal tracker may be null; it must outlive the manager.
    explicit InputBoxManager(ModalTracker* modal);
    InputBoxManager(GFxMovieView* view, ModalTracker* modal);

    void Show(const LocString& title, const LocString& text, int32_t number, ResultDelegate result);
    // Hides the box and drops every waiting request without an answer.
    void Close();
    // Shown exactly while a request waits for its answer.
    bool IsShown() const { return !m_requests.empty(); }
    size_t GetPendingCount() const { return m_requests.size(); }

    // Centred, scaled with the screen between half and full size.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    // Starts hidden and binds the two buttons.
    void RegisterCallbacks();
    void OnClickOk(const char* args);
    void OnClickClose(const char* args);
    // Answers and drops the oldest request, then closes when none waits.
    void Answer(int32_t accepted, const LocString& text, int32_t sound);

    ModalTracker* m_modal = nullptr;
    std::deque<ResultDelegate> m_requests;  // oldest first
    bool m_modalRaised = false;
};
