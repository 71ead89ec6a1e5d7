#pragma once

// The arrow at the edge of the screen that points toward an objective or a threat outside the
// view. Its writers (the objectives binding, the threat arrows) set the target, which arrows
// are wanted and whether the arrow points back inward; every frame the panel turns the wanted
// arrow clip to one of eight compass labels and moves its viewport to where the line from the
// screen centre toward the target leaves an inset rectangle (margins of 60, 220, 36 and 378
// pixels at scale 1 on the left, right, top and bottom). A target on screen shows no arrow;
// the bottom limit is 1.1 screen heights so that a target just below the edge counts as on
// screen. The live panel's movie id is kept while it lives (-1 otherwise). Main thread.

#include <cstdint>
#include <functional>

#include "engine/math/vector.h"
#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFWidget;

class ObjectiveArrowPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\objective_arrow";
    static constexpr int32_t kLayer = 1;
    static constexpr float kLeftMargin = 60.0f;
    static constexpr float kRightMargin = 220.0f;
    static constexpr float kTopMargin = 36.0f;
    static constexpr float kBottomMargin = 378.0f;
    static constexpr float kOnScreenBottom = 1.1f;

    // A world position to normalised screen coordinates (0..1 across the view); false when
    // there is no camera to project with.
    using Projector = std::function<bool(const Math::Vector3f& world, float& sx, float& sy)>;

    ObjectiveArrowPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit ObjectiveArrowPanel(GFxMovieView* view);
    ~ObjectiveArrowPanel() override;

    // The live panel's movie id, -1 while there is none.
    static int32_t GetLiveMovieId();
    // The live panel in its layer of the running movie manager; null without one.
    static ObjectiveArrowPanel* Find();
    // The compass label of an index 0..8 ("nw", "w", "sw", "n", "", "s", "ne", "e", "se");
    // the empty label for any other index.
    static const char* GetCompassLabel(int32_t index);

    // SFMovie
    // Shows the wanted arrow clip and places the viewport while an arrow is wanted.
    void OnUpdate(float dt) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    // The writers' fields
    void SetObjectiveWanted(bool wanted) { m_objectiveWanted = wanted; }
    bool IsObjectiveWanted() const { return m_objectiveWanted; }
    void SetThreatWanted(bool wanted) { m_threatWanted = wanted; }
    bool IsThreatWanted() const { return m_threatWanted; }
    void SetInward(bool inward) { m_inward = inward; }
    bool IsInward() const { return m_inward; }
    void SetTarget(const Math::Vector3f& target) { m_target = target; }
    const Math::Vector3f& GetTarget() const { return m_target; }

    // The projection used (the in-game camera's by default); an empty one restores it.
    void SetProjector(Projector projector);

    SFWidget* GetObjectiveArrow() const { return m_objectiveArrow; }
    SFWidget* GetThreatArrow() const { return m_threatArrow; }

private:
    void CreateWidgets();
    bool Project(float& sx, float& sy) const;

    SFWidget* m_objectiveArrow = nullptr;
    SFWidget* m_threatArrow = nullptr;
    bool m_objectiveWanted = false;
    Math::Vector3f m_target{0.0f, 0.0f, 0.0f};
    bool m_inward = false;
    bool m_threatWanted = false;
    Projector m_projector;
};
