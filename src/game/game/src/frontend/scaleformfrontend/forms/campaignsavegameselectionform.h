#pragma once

// The campaign save selection ("campaign_save_game_selection_form"): the first screen of the
// campaign, over the transition form's 3D background with its unit. It lists the campaign
// manager's save slots page by page; a slot is continued ("OnChooseCampaign": from its quick
// save when one exists and the player says so, 9134087/9134088 with buttons 3 and 4), its
// mission's quick save loaded ("OnQuickLoad"), deleted after a question ("OnDeleteCampaign",
// 9106330/9106331), or a new campaign begun ("Send_NewCampaign": 9152609/9152610, button 1
// the prologue, button 2 the campaign selection). Older buttons stay: a save row may also ask
// before entering ("OnChooseSave") and a save may be replaced by a new campaign of the current
// campaign ("OnReplaceSave"). Back leaves a connected match, deletes the campaign session and
// returns to the main menu.
//
// Showing the form makes the campaign session and hosts a co-operative campaign match; when no
// online service answers the form goes on as a host alone, and fewer than two players count
// as ready. With a partner the host waits until both hold the same campaign before the War
// Room opens, and the partner's screen shows the waiting text and sends its notice at most
// every kNoticeSeconds seconds. Slot indices arrive from the movie as text: anything but a
// decimal index of a listed slot does nothing. Every answer and choice needs a campaign
// session; without one it does nothing. Main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/campaignentrysteps.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "shared/network/core/listener.h"

namespace Net
{
class MatchInterface;
}

class CampaignSaveGameSelectionForm : public BaseForm,
                                      public Net::MatchListener,
                                      public CampaignEntryScreen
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
    // Front-end sounds: cancel, click and screen wipe; the load sound of a quick load.
    static constexpr int32_t kCancelSound = 1;
    static constexpr int32_t kClickSound = 2;
    static constexpr int32_t kWipeSound = 17;
    static constexpr int32_t kLoadSound = 14;
    // The quick-save question's answer that resumes from the quick save.
    static constexpr int32_t kResumeYes = 3;
    // The new-campaign question: button 1 the prologue, button 2 the campaign selection.
    static constexpr uint32_t kNewCampaignTitle = 9152609;
    static constexpr uint32_t kNewCampaignText = 9152610;
    // Posted to the lobby chat when a player leaves: %1 the player's name.
    static constexpr uint32_t kPlayerLeftText = 146709;
    // The co-operative partner's waiting notice goes at most this often.
    static constexpr int64_t kNoticeSeconds = 3;
    // The show data's text when the form opens after the campaign's credits.
    static constexpr const char* kCreditsReason = "credits";

    explicit CampaignSaveGameSelectionForm(SFMovie* movie);
    ~CampaignSaveGameSelectionForm() override;

    // The show step: binds the screen's events and sends "Reset"; makes the campaign session
    // (when none exists) and reads its save slots; hosts the co-operative campaign match unless
    // one is connected (a refused host goes on alone); sends the slots ("SetCampaignInfo" with
    // their details) unless this player is a partner of another host; opened after the
    // credits with more than one player, waits for the partner; notes the notice time.
    void Initialize(const ChildRequest& request) override;
    // Closes the boxes it opened and hides the screen movie.
    void OnUnload() override;
    // The per-frame update (see the header comment); nothing without a campaign session or
    // while the screen movie is hidden.
    void OnUpdate(float seconds) override;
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
    // "Send_NewCampaign": the new-campaign question.
    void OnNewCampaign(const char* args);
    // "<slot index>": continues the slot's campaign; with a quick save asks first whether to
    // resume from it.
    void OnChooseCampaign(const char* args);
    // "<slot index>": front-end sounds 2 and 14, then the slot's quick save loaded when the
    // slot has a file name and the quick save opens.
    void OnQuickLoad(const char* args);
    // "<slot index>": remembers the slot and asks before deleting it.
    void OnDeleteCampaign(const char* args);
    // "<page>": the page's text.
    void OnPageChanged(const char* args);
    void OnBack(const char* args);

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
    // Player added (0): with two or more players the slots again, without details. Player
    // removed (1), while the session has a current campaign: 146709 with the name posted to
    // the lobby chat, the slots again with details. Other events: nothing.
    void OnMatchEvent(const Net::MatchEvent& event) override;
    // The new-campaign answer: 1 starts the prologue, 2 opens the campaign selection.
    void OnNewCampaignAnswer(int32_t boxId, int32_t answer);
    // The quick-save answer: sound 2; 3 starts the chosen slot resuming from its quick save
    // and clears the chosen index.
    void OnQuickSaveAnswer(int32_t boxId, int32_t answer);
    // The delete answer: 1 deletes the remembered slot and sends the slots again.
    void OnDeleteAnswer(int32_t boxId, int32_t answer);
    // Starts the slot's campaign (resuming from its quick save when asked) and enters the War
    // Room. False for an index of no slot or a slot without a campaign state.
    bool StartCampaign(int32_t slotIndex, bool resume);
    // The slot index a movie event gives: a decimal number of a listed slot, else none.
    static std::optional<int32_t> ParseSlotIndex(const char* text, int32_t slotCount);

    // ---- CampaignEntryScreen
    void SetCampaignStarting(bool starting) override { m_starting = starting; }
    bool IsCampaignStarting() const override { return m_starting; }

    // ---- State
    int32_t GetSelectedIndex() const { return m_selectedIndex; }
    int32_t GetChosenSaveIndex() const { return m_chosenSaveIndex; }
    void SetChosenSaveIndex(int32_t index) { m_chosenSaveIndex = index; }
    int32_t GetDeleteIndex() const { return m_deleteIndex; }
    bool IsWaitingForPartner() const { return m_waiting; }
    bool IsRelayingNotices() const { return m_relay; }
    void SetRelayNotices(bool relay) { m_relay = relay; }
    int64_t GetLastNoticeTime() const { return m_lastNoticeTime; }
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
    // How the show step hosts the co-operative campaign match; by default FEHelper::HostGame
    // of the campaign kind without its wait box. False: no online service answered.
    using HostFunction = std::function<bool()>;
    void SetHostFunction(HostFunction host) { m_host = std::move(host); }
    // How a quick save (the slot's file name) is loaded; by default the application loads the
    // mid-mission save of that name.
    using QuickLoadFunction = std::function<bool(const std::string& saveName)>;
    void SetQuickLoadFunction(QuickLoadFunction load) { m_quickLoad = std::move(load); }

private:
    Net::MatchInterface* Match() const;
    static bool RefusedForMessageBox(const char* handler);
    bool StartNewCampaignOn(int32_t saveIndex);
    bool IsScreenVisible() const;
    bool SendSlots(bool details);
    void Reset();
    bool HostCampaignMatch();
    bool LoadQuickSave(const char* saveName);
    // The slot index of an event's text, with the session's slot count; traced when refused.
    std::optional<int32_t> SlotOf(const char* handler, const char* text) const;
    void UpdateStarting();
    void UpdateInMatch(Net::MatchInterface& match);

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
    HostFunction m_host;
    QuickLoadFunction m_quickLoad;
    // The co-operative start and the partner's notices.
    bool m_starting = false;
    int32_t m_deleteIndex = -1;
    int64_t m_lastNoticeTime = 0;
    bool m_relay = false;
    bool m_waiting = false;
};
