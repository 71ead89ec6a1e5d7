#pragma once

// A small world for the visualisation manager's tests: a factory of test objects that log
// every call the manager makes into one shared log, and a test view with a camera at the
// origin looking along +z.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/math/camera.h"
#include "game/viz/visual.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizobserver.h"
#include "game/viz/vizview.h"

namespace VizTest
{
using Log = std::vector<std::string>;

// What a test object does when registered.
struct ObjectSetup
{
    std::string name = "obj";
    uint32_t viewMask = 1;  // world view
    bool shown = true;
    int32_t renderClass = 0;
    bool animatorVisual = false;
    uint8_t priority = 100;
    uint8_t stages = 0;  // bit s-1: stage s enabled
    bool latent = true;
    bool reportViewChanges = false;
    bool activationPending = false;
    // Where its bounds are: a unit box around this centre.
    Math::Vector3f centre{0.0f, 0.0f, 20.0f};
    float halfSize = 1.0f;
};

class TestObject : public Visual
{
public:
    TestObject(int32_t id, ObjectSetup setup, Log& log);

    void Initialise() override;
    void SetActive(bool atLoadEnd) override;
    void Update(float elapsed, bool latent) override;
    void UpdateStage1(int32_t pass) override;
    void UpdateStage2(float elapsed) override;
    void UpdateStage3() override;
    void UpdateStage4() override;
    void Render(Viz::View* view, Viz::RenderContext* context, Dictionary::Key technique) override;
    bool IsVisibleIn(const Math::Frustum& frustum) const override;
    bool IntersectsSphere(const Math::Spheref& sphere) const override;
    bool IntersectRay(const Math::Rayf& ray, float& distance, bool precise) const override;
    void Show() override;
    void Hide() override;
    const char* GetName() const override { return m_setup.name.c_str(); }
    int32_t GetRenderClass(int32_t viewClass) const override;
    void SetId(int32_t id) override;
    bool IsAnimatorVisual() const override { return m_setup.animatorVisual; }

    // Run at the end of SetActive(true) / of Update.
    std::function<void()> onActivate;
    std::function<void()> onUpdate;
    std::vector<int32_t> ids;  // every SetId
    int32_t updates = 0;
    int32_t latentUpdates = 0;
    float lastElapsed = -1.0f;

private:
    void Note(const std::string& what);

    ObjectSetup m_setup;
    Log& m_log;
};

class TestFactory : public Viz::Factory
{
public:
    TestFactory(Log& log, std::string tag) : m_log(log), m_tag(std::move(tag)) {}

    // The setup of the next objects made.
    ObjectSetup next;
    int32_t destroyed = 0;

    Viz::Object* CreateObject(const char* path, int32_t id, int32_t flags, void* userData) override;
    void DestroyObject(Viz::Object* object) override;
    fs::ChunkId GetChunkId() const override { return fs::ChunkId("TEST"); }
    Viz::Object* LoadObject(fs::Chunky& chunky, int32_t id) override;
    void SaveObject(fs::Chunky& chunky, Viz::Object* object) override;
    bool CanSave() const override { return true; }

private:
    Log& m_log;
    std::string m_tag;
};

class TestView : public Viz::View
{
public:
    explicit TestView(int32_t viewClass = Viz::kWorldView) : m_viewClass(viewClass) {}

    bool active = true;
    float sizeCullFactor = 0.0f;
    float sizeCullDistance = 0.0f;
    std::vector<bool> aggressiveCalls;
    int32_t prepareFrames = 0;
    Math::Camera camera;

    bool IsActive() const override { return active; }
    const Math::Camera& GetCamera() const override { return camera; }
    float GetSizeCullFactor() const override { return sizeCullFactor; }
    float GetSizeCullMinDistance() const override { return sizeCullDistance; }
    void SetAggressiveCulling(bool aggressive) override { aggressiveCalls.push_back(aggressive); }
    void PrepareFrame() override { ++prepareFrames; }
    void SetRenderTarget(Viz::RenderTarget* /*target*/) override {}
    void SetDepthStencil(Viz::DepthStencil* /*surface*/) override {}
    void BeginRender() override {}
    bool EndRender() override { return true; }
    int32_t GetViewClass() const override { return m_viewClass; }

    // The lists the manager filled in the last Update.
    Viz::ViewRenderLists* lists = nullptr;
    void Render(Viz::ViewRenderLists& renderLists) override { lists = &renderLists; }

private:
    int32_t m_viewClass;
};

class TestObserver : public Viz::Observer
{
public:
    explicit TestObserver(Log& log) : m_log(log) {}
    void OnObjectAdded(Viz::Object* object) override;
    void NotifyObject(Viz::Object* object) override;
    void OnUpdate(float dt) override;

private:
    Log& m_log;
};

// A manager for the test, shut down at the end.
class ManagerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A test object made through the factory registered under "art".
    TestObject* Make(const ObjectSetup& setup = {});
    // The calls of the log since the last Take, then cleared.
    Log Take();

    Viz::Manager* manager = nullptr;
    Log log;
    TestFactory* factory = nullptr;
};
}  // namespace VizTest
