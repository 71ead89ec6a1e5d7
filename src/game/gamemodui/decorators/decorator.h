#pragma once

// The base of every world decorator: a Flash movie of its own that floats over a unit or a
// point of the battlefield (a status plate, a progress ring, a floating text). It holds what it
// decorates as a target, a finished flag (set when the movie's timeline reports
// "OnTimelineComplete") and a highlight flag. Decorators live in the movie manager's decorator
// layer (layer 0), drawn farthest first by their sort depth. A decorator that lies off screen
// keeps its place but does not advance its timeline. Main thread.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemodui/uitarget.h"
#include "game/scaleform/sfmovie.h"

class CommandProxy;
class Entity;
class GFxMovieView;
class Player;
class UIEntity;
class UISquad;

class Decorator : public SFMovie
{
public:
    // The movie layer every decorator lives in.
    static constexpr int32_t kLayer = 0;

    explicit Decorator(const char* moviePath);
    // Around a view made elsewhere (tests).
    Decorator(GFxMovieView* view, const char* moviePath);
    ~Decorator() override;

    // Nothing while the viewport is empty or the frame buffer is under 2 pixels; the full movie
    // update while the viewport meets the frame buffer; otherwise only a new viewport.
    void Update(float dt) override;
    // Decorators let the mouse through; a class with controls of its own says otherwise.
    bool HitTest(float x, float y) override;
    // Lays the viewport out again every frame, so that the movie follows its target.
    void OnUpdate(float dt) override;
    // Centres the movie on the target's projected position.
    void AdjustViewport(int32_t cellWidth, int32_t cellHeight, float scale, int32_t& left,
                        int32_t& top, int32_t& movieWidth, int32_t& movieHeight) override;

    // The class's decorator kind.
    virtual int32_t GetKind() const = 0;
    virtual bool IsFinished() const { return m_finished; }
    // Copies simulation state into the decorator after a step; the base copies nothing.
    virtual void Refresh(const Entity* entity, const Player* localPlayer, CommandProxy* proxy);
    // The timeline reached its end; the base marks the decorator finished.
    virtual void OnTimelineComplete();

    // The sort depth becomes the squared distance from the current camera's eye to the
    // entity (0 without a camera), then Refresh.
    static void RefreshFromEntity(Decorator& decorator, const Entity& entity,
                                  const Player* localPlayer, CommandProxy* proxy);

    const ConstUITarget& GetTarget() const { return m_target; }
    void SetTarget(const ConstUITarget& target) { m_target.Assign(target); }
    void SetTargetEntity(UIEntity* entity) { m_target.SetEntity(entity); }
    void SetTargetSquad(UISquad* squad) { m_target.SetSquad(squad); }
    void SetTargetPosition(const Math::Vector3f& position) { m_target.SetPosition(position); }

    bool IsHighlighted() const { return m_highlighted; }
    void SetHighlighted(bool highlighted) { m_highlighted = highlighted; }
    // A pooled decorator that is handed out again starts unfinished.
    void ClearFinished() { m_finished = false; }

    // The point in normalised screen coordinates of the current camera (0 left and top, 1 right
    // and bottom); false without a camera manager or with an empty camera viewport. Also the
    // projection of the HUD's other camera-following marks (the objective arrow).
    static bool ProjectToScreen(const Math::Vector3f& world, float& sx, float& sy);

protected:
    // The anchor for placement: the target's position, the origin for no target or a lost one.
    Math::Vector3f GetAnchor() const;
    // Placement rules shared by the decorator classes: left for a movie centred on sx, top for
    // one centred on sy, and top for one standing on sy.
    int32_t CentredLeft(float sx, int32_t cellWidth, int32_t width) const;
    int32_t CentredTop(float sy, int32_t cellHeight, int32_t height) const;
    int32_t BottomTop(float sy, int32_t cellHeight, int32_t height) const;

private:
    void RegisterTimelineCommand();
    void OnTimelineCompleteCommand(const char* args);

    UITarget m_target;
    bool m_finished = false;
    bool m_highlighted = false;
};
