#pragma once

// The HUD's message-box manager: the boxes of the in-game message-box movie (panel slot 68,
// layer 6), driven as a binding so that the host polls the boxes' state monitors once per UI
// update. It is always bound; it never creates or destroys the movie and tolerates its
// absence (every movie call then fails). While any box is open the movie is visible and the
// in-game menu's widgets ignore the pointer. Main thread.

#include <cstdint>

#include "game/gamemodui/bindings/binding.h"
#include "game/gamemodui/panels/messageboxmanager.h"

class SFMovie;

class BindingInGameMessageBoxManager : public MessageBoxManager, public Binding
{
public:
    static constexpr int32_t kPanelSlot = 68;
    static constexpr int32_t kLayer = 6;
    static constexpr int32_t kMenuPanelSlot = 3;
    static constexpr int32_t kMenuLayer = 6;

    // Registers itself as the in-game manager (MessageBoxManager::GetInGame) while it lives.
    explicit BindingInGameMessageBoxManager(BindingHost* host);
    ~BindingInGameMessageBoxManager() override;

    // MessageBoxManager
    bool Invoke(const char* function, GFxValue* result, const GFxValue* args,
                uint32_t argCount) override;
    void RegisterCallback(const char* event, EventDelegate handler) override;
    void OnActiveChanged(bool active) override;

    // Binding
    bool Bind() override;
    void Unbind() override {}
    void Update(const BindingUpdateContext& context) override;

    // The message-box movie in its layer; null when it is not there.
    static SFMovie* FindMovie();
};
