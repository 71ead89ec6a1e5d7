#pragma once

// The revive panel over an unconscious hero of the local player in a multiplayer match: the
// squad's icon, the revive button with the price of the first resource and a progress clip
// that runs down as the revival's cost falls. A press of the button asks for the revival; the
// next refresh compares the squad's revive cost with the player's predicted resources and
// either sends the revive player command through the command proxy or shows the resource
// error of the first resource that is short. The squad is held by id from one refresh to the
// next, so one that went away in between is skipped. The movie stands on the hero, raised by
// its height. Main thread.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "game/gamemodui/decorators/raisedbottomdecorator.h"

class Entity;
class Player;
class SFButton;
class SFImage;
class SFProgressBar;
class SFText;
class SFWidget;

class UnconsciousHeroMPDecorator : public RaisedBottomDecorator
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\decorators\\unconscious_hero_decorator";
    static constexpr const char* kButtonPath = "/res_panel_slider/res_panel/res_btn";
    static constexpr const char* kPricePath = "/res_panel_slider/res_panel/res_btn/price_txt";
    static constexpr const char* kProgressPath = "/res_panel_slider/res_panel/progress";
    static constexpr const char* kIconPath = "/squad_icon";
    static constexpr int32_t kDecoratorType = 0;
    static constexpr size_t kIconNameSize = 256;
    // The price text, in characters.
    static constexpr size_t kPriceSize = 16;
    // The resource errors by resource (requisition, power, population, the fourth); 0 shows
    // nothing.
    static constexpr uint32_t kResourceErrors[4] = {9109821, 9109822, 0, 9109825};

    // Shows the HUD's resource-error prompt with a localised string id.
    using ResourceErrorHook = std::function<void(uint32_t stringId)>;

    UnconsciousHeroMPDecorator();
    // Around a view made elsewhere (tests).
    explicit UnconsciousHeroMPDecorator(GFxMovieView* view);
    ~UnconsciousHeroMPDecorator() override;

    int32_t GetKind() const override { return kDecoratorType; }
    int32_t GetDecoratorType() const { return kDecoratorType; }
    // Reads whether the panel shows, the price and the revival's progress, sends a requested
    // revive and builds the squad icon's name.
    void Refresh(const Entity* entity, const Player* localPlayer, CommandProxy* proxy) override;
    // Pushes the state into the widgets and shows or hides the movie.
    void OnUpdate(float dt) override;
    // True while the pointer is over the revive button, so that the button takes the click.
    bool HitTest(float x, float y) override;

    // Where the resource errors go (the in-game UI's prompt); unset shows nothing.
    static void SetResourceErrorHook(ResourceErrorHook hook);

    bool IsShown() const { return m_show; }
    float GetPrice() const { return m_price; }
    float GetFraction() const { return m_fraction; }
    bool IsReviveRequested() const { return m_reviveRequested; }
    const char* GetIconName() const { return m_iconName; }

private:
    void CreateWidgets();
    void OnRevivePressed(SFWidget* widget, const char* args);
    // The revive of the squad held by id: sent when every resource is affordable, otherwise
    // the first short resource's error; nothing for a squad that went away.
    void SubmitRevive(const Player* localPlayer, CommandProxy* proxy) const;
    void ReadIconName(const Entity& entity);

    SFButton* m_button = nullptr;
    SFText* m_priceText = nullptr;
    SFProgressBar* m_progress = nullptr;
    SFImage* m_icon = nullptr;

    char m_iconName[kIconNameSize] = {};
    bool m_show = false;
    float m_price = 0.0f;
    float m_fraction = 0.0f;
    bool m_reviveRequested = false;
    uint32_t m_squadId = 0;
    int32_t m_progressFrame = -1;  // the frame last sent; -1 before the first
};

// The panel shows while the entity is alive, spawned and unconscious, belongs to the local
// player (whose killed and out-of-game flags are clear), no campaign is loaded, the survival
// mode is not active and some member of its squad can be revived now.
bool IsUnconsciousHeroDecoratorShown(const Entity& entity, const Player* localPlayer);
