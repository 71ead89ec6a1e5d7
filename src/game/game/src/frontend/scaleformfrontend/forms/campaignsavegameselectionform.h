#pragma once

// The campaign save selection ("campaign_save_game_selection_form"): the player's campaign
// saves, one of which he enters or replaces with a new campaign, over the transition form's
// 3D background with its unit. Choosing a save asks first (9106330/9106331, yes and no);
// replacing a save asks whether it may be overwritten (9134087/9134088, buttons 3 and 4) and
// only answer 3 starts the new campaign on it. Back deletes the campaign session and returns
// to the main menu, leaving a co-operative match first when one is connected. Every answer
// and choice needs a campaign session; without one it does nothing. Main thread.

#include <cstdint>
#include <functional>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "shared/network/core/listener.h"

namespace Net
{
class MatchInterface;
}

class CampaignSaveGameSelectionForm : public BaseForm, public Net::MatchListener
{
public:
    static constexpr const char* kFormId = "campaign_save_game_selection_form";
    static constexpr const char* kBackScreen = "main_menu";
    // The question before a save is entered.
    static constexpr uint32_t kChooseTitle = 9106330;
    static constexpr uint32_t kChooseText = 9106331;
    // The overwrite question, and the answer that overwrites.
    static constexpr uint32_t kOverwriteTitle = 9134087;
    static constexpr uint32_t kOverwriteText = 9134088;
    static constexpr int32_t kOverwriteYes = 3;
    static constexpr int32_t kOverwriteNo = 4;
    // Front-end sounds: cancel, click and screen wipe.
    static constexpr int32_t kCancelSound = 1;
    static constexpr int32_t kClickSound = 2;
    static constexpr int32_t kWipeSound = 17;

    explicit CampaignSaveGameSelectionForm(SFMovie* movie);
    ~CampaignSaveGameSelectionForm() override;

    // Shows the screen movie, binds its events and sends the saves.
    void Initialize(const ChildRequest& request) override;
    // Closes the boxes it opened and hides the screen movie.
    void OnUnload() override;
    bool IsHomeScreen() const override { return true; }
    bool KeepsSessionView() const override { return true; }
    bool ShowsBackdrop() const override { return true; }
    bool ShowsBackdropSquad() const override { return true; }

    // ---- The screen's events
    // "<save index>": asks before entering it.
    void OnChooseSave(const char* args);
    // "<save index>": asks whether the save may be replaced by a new campaign.
    void OnReplaceSave(const char* args);
    void OnClickBack(const char* args);

    // ---- Answers and leaving
    // The choose question's answer: 1 enters the selected save.
    void OnChooseAnswer(int32_t boxId, int32_t answer);
    // The overwrite question's answer: sound 2; 3 starts the new campaign on the chosen save
    // and clears the chosen index, anything else keeps it.
    void OnOverwriteAnswer(int32_t boxId, int32_t answer);
    // Sounds 1 and 17, the campaign session deleted, to the main menu.
    void BackToMainMenu();
    // Disconnects a connected match first, then BackToMainMenu.
    void LeaveMatchAndBack();
    void OnMatchEvent(const Net::MatchEvent& event) override;

    // ---- State
    int32_t GetSelectedIndex() const { return m_selectedIndex; }
    int32_t GetChosenSaveIndex() const { return m_chosenSaveIndex; }
    void SetChosenSaveIndex(int32_t index) { m_chosenSaveIndex = index; }
    const FormScreen& GetScreen() const { return m_screen; }

    // ---- What the form reaches (tests replace them)
    // The match layer (the network manager's by default).
    void SetMatch(Net::MatchInterface* match) { m_match = match; }
    // How the new campaign starts on a save index with replacement; by default the save is
    // deleted and a new campaign of the current campaign, under the save's commander name, is
    // made and entered (false, nothing deleted, for an index of no save or without a current
    // campaign).
    using NewCampaignFunction = std::function<bool(int32_t saveIndex)>;
    void SetNewCampaignFunction(NewCampaignFunction start) { m_startNew = std::move(start); }

private:
    Net::MatchInterface* Match() const;
    static bool RefusedForMessageBox(const char* handler);
    bool StartNewCampaignOn(int32_t saveIndex);

    FormScreen m_screen{kFormId};
    int32_t m_reserved = 0;
    int32_t m_selectedIndex = -1;
    int32_t m_pageFirst = 0;
    int32_t m_pageLast = 0;
    bool m_busy = false;
    bool m_showProgress = true;
    int32_t m_chosenSaveIndex = -1;
    int32_t m_openBox = -1;

    Net::MatchInterface* m_match = nullptr;
    NewCampaignFunction m_startNew;
};
