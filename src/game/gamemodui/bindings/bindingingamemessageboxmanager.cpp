/*
 * Routes the message-box code's calls into one movie, which is looked up afresh for each call, so
 * no movie pointer is kept between calls. Construction publishes the object as the in-game manager
 * and destruction withdraws it. Bind registers the movie callbacks, and each Update then polls the
 * boxes' monitors. Opening or closing boxes arrives through OnActiveChanged, which changes this
 * movie and the menu's movie together.
 */
#include "game/gamemodui/bindings/bindingingamemessageboxmanager.h"

#include "engine/debug/trace.h"
#include "engine/util/dictionary.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/gfx.h"

namespace
{
// Returns null without a movie manager, or when the slot has no movie id, so that kNoMovie is
// never searched for.
SFMovie* FindInLayer(int32_t slot, int32_t layer)
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(slot);
    return movies != nullptr && id != PanelMovieIDs::kNoMovie ? movies->FindMovieInLayer(id, layer)
                                                              : nullptr;
}
}  // namespace

BindingInGameMessageBoxManager::BindingInGameMessageBoxManager(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kPanelSlot);
    MessageBoxManager::SetInGame(this);
}

BindingInGameMessageBoxManager::~BindingInGameMessageBoxManager()
{
    // When a newer manager has registered itself before this one dies, the pointer is the newer
    // one's and must stay.
    if (MessageBoxManager::GetInGame() == this)
    {
        MessageBoxManager::SetInGame(nullptr);
    }
}

SFMovie* BindingInGameMessageBoxManager::FindMovie()
{
    return FindInLayer(kPanelSlot, kLayer);
}

bool BindingInGameMessageBoxManager::Invoke(const char* function, GFxValue* result,
                                            const GFxValue* args, uint32_t argCount)
{
    SFMovie* movie = FindMovie();
    if (movie == nullptr)
    {
        dbTracef("BindingInGameMessageBoxManager::Invoke() failed because the movie is not loaded");
        return false;
    }
    // The counted pointer holds a reference to the view until Invoke has returned.
    GFxPtr<GFxMovieView> view(movie->GetMovieView());
    if (!view)
    {
        return false;
    }
    return view->Invoke(function, result, args, argCount);
}

void BindingInGameMessageBoxManager::RegisterCallback(const char* event, EventDelegate handler)
{
    if (SFMovie* movie = FindMovie())
    {
        movie->AddCallback(Dictionary::Instance().GetKey(event), handler);
    }
}

void BindingInGameMessageBoxManager::OnActiveChanged(bool active)
{
    if (SFMovie* movie = FindMovie())
    {
        movie->SetVisible(active);
    }
    // The menu's buttons ignore presses and roll-overs while a box is open.
    if (SFMovie* menu = FindInLayer(kMenuPanelSlot, kMenuLayer))
    {
        menu->SetPointerInputEnabled(!active);
    }
}

bool BindingInGameMessageBoxManager::Bind()
{
    RegisterEventCallbacks();
    return true;
}

void BindingInGameMessageBoxManager::Update(const BindingUpdateContext& /*context*/)
{
    PollStateMonitors();
}
