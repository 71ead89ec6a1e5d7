/*
 * Implements the logging object, factory, observer and fixture that the manager's tests share. A
 * test calls Make, which stores a setup in the factory and asks the manager for an object; the
 * factory builds it from that setup, and Initialise then passes the setup on to the manager's
 * record. Calls made on the objects end up as "name.call" lines in the fixture's log, which Take
 * hands out and empties.
 */
#include "game/viz/vizfixtures.h"

#include <utility>

namespace VizTest
{
TestObject::TestObject(int32_t id, ObjectSetup setup, Log& log)
    : Visual(id, false), m_setup(std::move(setup)), m_log(log)
{
}

void TestObject::Note(const std::string& what)
{
    m_log.push_back(m_setup.name + "." + what);
}

// Works through the object's id, so the manager must already hold a record under that id. Its
// settings go to the record, not to the object, apart from the bounds, which go to both.
void TestObject::Initialise()
{
    Note("Initialise");
    Viz::Manager& manager = *Viz::Manager::Instance();
    const int32_t id = GetId();
    manager.SetViewMaskBits(id, m_setup.viewMask, true);
    manager.SetUpdatePriority(id, m_setup.priority);
    for (int32_t stage = 1; stage <= 4; ++stage)
    {
        // Stage s is bit s-1, so 0x05 enables stages 1 and 3, and 0x0B enables 1, 2 and 4.
        manager.SetStageEnabled(id, stage, (m_setup.stages & (1u << (stage - 1))) != 0);
    }
    manager.SetLatentUpdates(id, m_setup.latent);
    manager.SetReportViewChanges(id, m_setup.reportViewChanges);
    manager.SetActivationPending(id, m_setup.activationPending);
    const Math::Vector3f half{m_setup.halfSize, m_setup.halfSize, m_setup.halfSize};
    // With the default centre (0, 0, 20) and half size 1 the box runs from (-1, -1, 19) to (1, 1,
    // 21), in front of the camera.
    const Math::AABBf box{m_setup.centre - half, m_setup.centre + half};
    SetBounds(box);
    manager.SetObjectBounds(id, box);
    manager.SetObjectVisible(this, m_setup.shown);
}

void TestObject::SetActive(bool atLoadEnd)
{
    Note(atLoadEnd ? "SetActive(true)" : "SetActive(false)");
    if (atLoadEnd && onActivate)
    {
        onActivate();
    }
}

void TestObject::Update(float elapsed, bool latent)
{
    Note(latent ? "Update(latent)" : "Update");
    ++updates;
    latentUpdates += latent ? 1 : 0;
    lastElapsed = elapsed;
    // The base class runs the behaviour, so its entry follows the object's own. onUpdate comes
    // last and sees the counters already raised.
    Visual::Update(elapsed, latent);
    if (onUpdate)
    {
        onUpdate();
    }
}

void TestObject::UpdateStage1(int32_t /*pass*/)
{
    Note("Stage1");
}

void TestObject::UpdateStage2(float /*elapsed*/)
{
    Note("Stage2");
}

void TestObject::UpdateStage3()
{
    Note("Stage3");
}

void TestObject::UpdateStage4()
{
    Note("Stage4");
}

void TestObject::Render(Viz::View* /*view*/, Viz::RenderContext* context, Dictionary::Key technique)
{
    const char* key = Dictionary::Instance().GetString(technique);
    // With a context and a technique named "glow" the entry of object "a" is "a.Render+context
    // glow"; without either it is "a.Render".
    Note(std::string("Render") + (context != nullptr ? "+context" : "") +
         (*key != '\0' ? std::string(" ") + key : std::string()));
}

bool TestObject::IsVisibleIn(const Math::Frustum& /*frustum*/) const
{
    // The object never rules itself out, so whether it is drawn depends on the manager's own
    // tests.
    return true;
}

bool TestObject::IntersectsSphere(const Math::Spheref& /*sphere*/) const
{
    return true;
}

bool TestObject::IntersectRay(const Math::Rayf& /*ray*/, float& distance, bool /*precise*/) const
{
    distance = 0.0f;
    return true;
}

void TestObject::Show()
{
    Note("Show");
}

void TestObject::Hide()
{
    Note("Hide");
}

int32_t TestObject::GetRenderClass(int32_t /*viewClass*/) const
{
    return m_setup.renderClass;
}

void TestObject::SetId(int32_t id)
{
    // Keeps the ids in order, which lets a test see that a moved object was told its new id
    // exactly once.
    ids.push_back(id);
    Visual::SetId(id);
}

Viz::Object* TestFactory::CreateObject(const char* /*path*/, int32_t id, int32_t /*flags*/,
                                       void* /*userData*/)
{
    // Copies next, which stays in force for later objects until a test changes it. The path plays
    // no part.
    return new TestObject(id, next, m_log);
}

void TestFactory::DestroyObject(Viz::Object* object)
{
    // The name is read from the object, so this entry has to be written before the delete.
    m_log.push_back(std::string(object->GetName()) + ".Destroyed by " + m_tag);
    ++destroyed;
    delete object;
}

Viz::Object* TestFactory::LoadObject(fs::Chunky& /*chunky*/, int32_t /*id*/)
{
    return nullptr;
}

void TestFactory::SaveObject(fs::Chunky& /*chunky*/, Viz::Object* /*object*/) {}

void TestObserver::OnObjectAdded(Viz::Object* object)
{
    m_log.push_back(std::string("observer.Added ") + object->GetName());
}

void TestObserver::NotifyObject(Viz::Object* object)
{
    m_log.push_back(std::string("observer.Removed ") + object->GetName());
}

void TestObserver::OnUpdate(float /*dt*/)
{
    m_log.push_back("observer.OnUpdate");
}

void ManagerTest::SetUp()
{
    // Fails if an earlier test left its manager running, which is why TearDown shuts it down.
    ASSERT_TRUE(Viz::Manager::Initialize());
    manager = Viz::Manager::Instance();
    factory = new TestFactory(log, "art");
    manager->RegisterFactory(factory, "Art");
}

void ManagerTest::TearDown()
{
    Viz::Manager::Shutdown();
}

TestObject* ManagerTest::Make(const ObjectSetup& setup)
{
    factory->next = setup;
    // The cast holds because the factory under this prefix makes nothing but TestObjects. A
    // refused creation stays null.
    return static_cast<TestObject*>(manager->CreateObject("art/thing", nullptr, 0));
}

Log ManagerTest::Take()
{
    Log taken = std::move(log);
    // A moved-from vector has no guaranteed content, so it is cleared explicitly for the next
    // Take.
    log.clear();
    return taken;
}
}  // namespace VizTest
