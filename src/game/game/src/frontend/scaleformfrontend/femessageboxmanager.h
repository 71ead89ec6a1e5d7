#pragma once

// The front end's message boxes: the message-box list of MessageBoxManager on the front end's
// "message_box" movie (panel slot 68, movie layer 8, visible from creation). While boxes are
// open the front end's modal count is raised and layer 8 takes input. Main thread.

#include <cstdint>

#include "game/game/src/frontend/scaleformfrontend/basesfemanager.h"
#include "game/gamemodui/panels/messageboxmanager.h"

class GFxMovieView;
class ModalTracker;

class FEMessageBoxManager : public MessageBoxManager, public BaseSFEManager
{
public:
    static constexpr const char* kMovieName = "message_box";
    static constexpr int32_t kLayer = 8;

    // The modal tracker may be null; it must outlive the manager.
    explicit FEMessageBoxManager(ModalTracker* modal);
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    FEMessageBoxManager(GFxMovieView* view, ModalTracker* modal);
    ~FEMessageBoxManager() override;

    // The manager of the front end's live message-box movie (slot 68); null when absent.
    static FEMessageBoxManager* GetFrontEndMessageBoxManager();

    bool Invoke(const char* function, GFxValue* result, const GFxValue* args,
                uint32_t argCount) override;
    void RegisterCallback(const char* event, EventDelegate handler) override;
    void OnActiveChanged(bool active) override;

    // Polls the boxes' monitors, then the movie's own step.
    void OnUpdate(float dt) override;
    // Centred, scaled with the screen between half and full size.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    ModalTracker* m_modal = nullptr;
};
