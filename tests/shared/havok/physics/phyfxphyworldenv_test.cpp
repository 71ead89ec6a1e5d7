// Effect debris: the environment record while the integration runs and after it, the debris
// limit and the fallback, the spin, the work lists with their handle checks, and the bodies
// launched, followed and released over the real world.

#include "shared/havok/physics/phyfxphyworldenv.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "engine/math/transform.h"
#include "engine/util/resource/warehouse.h"
#include "engine/util/wholefile.h"
#include "physicsfixture.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxcombo.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxmesh.h"
#include "shared/fx/fxrandom.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxtestobject.h"
#include "shared/havok/havokphyblueprint.h"
#include "shared/havok/physics/animatordata.h"

namespace
{
Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

Phy::RigidBodyNode* NewBox(float mass)
{
    auto data = std::make_shared<Havok::HkRigidBodyData>();
    data->body.shape = Phy::ShapeKind::Box;
    data->body.halfExtents = {0.1f, 0.1f, 0.1f};
    data->body.mass = mass;
    return new Havok::HavokRigidBodyNode(&Havok::NodeSerializer::Instance(), data);
}

// A blueprint of `bodies` boxes in one default rig, filed in the warehouse under the name the
// environment derives from the model.
Inv::RefBase FileBlueprint(const char* model, int bodies)
{
    auto* blueprint = new Havok::HavokPhyBluePrint();
    blueprint->SetName(Phy::MakePhysicsFileName(model).c_str());
    Phy::Rig rig;
    const char* names[] = {"fd_box", "fd_lid"};
    for (int i = 0; i < bodies; ++i)
    {
        EXPECT_TRUE(blueprint->AddRigidBody(names[i], NewBox(2.0f)));
        rig.rigidBodies.push_back({Key(names[i]), Phy::kMotionDynamic, Key("fd_debris")});
    }
    EXPECT_TRUE(blueprint->AddRig("fd_rig", rig));
    EXPECT_TRUE(blueprint->SetDefaultRig(Key("fd_rig")));
    return Inv::RefBase(Inv::Warehouse::Instance().AddResource(
        blueprint, Havok::HavokPhyBluePrintTypeInfo::Instance()));
}

class FXDebrisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFXClasses();
        Phy::SetCurrentWorld(m_world.get());
        m_box = FileBlueprint("fd_crate.rmdl", 1);
        m_pair = FileBlueprint("fd_pair.rmdl", 2);
        m_mesh->m_mesh = "fd_crate.rmdl";
        m_pairMesh->m_mesh = "fd_pair.rmdl";
        m_missingMesh->m_mesh = "fd_nothing.rmdl";
    }
    void TearDown() override
    {
        Phy::StopFXPhysicsIntegration();
        Phy::SetCurrentWorld(nullptr);
        UnregisterFXClasses();
    }

    // Starts the integration and makes a loaded physics environment.
    FXPtr<Phy::PhyFXPhyWorldEnv> Start()
    {
        EXPECT_TRUE(Phy::StartFXPhysicsIntegration());
        const FXClassInfo* record = FXRepository::Instance()->Find(Key(FXPhyWorldEnv::kClassName));
        FXPtr<Phy::PhyFXPhyWorldEnv> environment(
            dynamic_cast<Phy::PhyFXPhyWorldEnv*>(record->create(Key("fd_env"), nullptr)));
        environment->PostLoad();
        return environment;
    }
    Phy::FXPhysicsIntegration& Integration() { return *Phy::GetFXPhysicsIntegration(); }
    Phy::FXMeshAnimator* StateOf(const FXObject* object)
    {
        return dynamic_cast<Phy::FXMeshAnimator*>(object->m_environmentState);
    }
    int32_t KitBodies()
    {
        m_world->FlushPendingChanges();
        return m_world->GetKitBodyCount();
    }
    // Places the object 10 m up with the velocity and drains the lists.
    void Launch(Phy::PhyFXPhyWorldEnv& environment, FXObject* object,
                const Math::Vector3f& velocity)
    {
        Math::Matrix43f at;
        at.SetRow(3, {0.0f, 10.0f, 0.0f});
        environment.PlaceObject(object, Math::Matrix43f::Identity(), at, velocity);
        Phy::ProcessFXPhysicsStarts();
    }

    template <class T>
    FXPtr<T> MakeType(const char* name)
    {
        return FXPtr<T>(FXType::Create<T>(m_types, Key(name)));
    }

    std::unique_ptr<Havok::WorldImp> m_world = physicstest::MakeWorld();
    FXTypeMemory m_types;
    FXPublishedPool m_pool{256};
    Inv::RefBase m_box;
    Inv::RefBase m_pair;
    FXPtr<FXMeshType> m_mesh = MakeType<FXMeshType>("fd_mesh");
    FXPtr<FXMeshType> m_pairMesh = MakeType<FXMeshType>("fd_pair_mesh");
    FXPtr<FXMeshType> m_missingMesh = MakeType<FXMeshType>("fd_missing_mesh");
};

// While running, "FXPhyWorldEnv" makes physics environments; after the stop the plain class is
// filed again (so effect files naming it still load) and the references are as before.
TEST_F(FXDebrisTest, TheRecordIsReplacedWhileRunningAndPutBackAtTheStop)
{
    const FXClassInfo* plain = FindFXClassRecord(FXPhyWorldEnv::kClassName);
    const int32_t references = FXRepository::Instance()->GetReferenceCount();
    ASSERT_TRUE(Phy::StartFXPhysicsIntegration());
    EXPECT_FALSE(Phy::StartFXPhysicsIntegration());
    const FXClassInfo* running = FXRepository::Instance()->Find(plain->nameKey);
    ASSERT_EQ(running, &Phy::PhyFXPhyWorldEnv::ClassRecord());
    EXPECT_EQ(running->typeId, FXTypeIds::kEnvironment);
    FXPtr<FXBase> made(running->create(Key("fd_made"), nullptr));
    EXPECT_NE(dynamic_cast<Phy::PhyFXPhyWorldEnv*>(made.Get()), nullptr);
    EXPECT_EQ(made->GetClassInfo(), running);
    EXPECT_EQ(Integration().GetDebrisLimit(),
              static_cast<int32_t>(
                  m_world->GetSettings().specLimits[Phy::kPhysicsMidSpec][Phy::kNumAllowedPhyFX]));

    Phy::StopFXPhysicsIntegration();
    EXPECT_EQ(Phy::GetFXPhysicsIntegration(), nullptr);
    EXPECT_EQ(FXRepository::Instance()->Find(plain->nameKey), plain);
    EXPECT_EQ(FXRepository::Instance()->GetReferenceCount(), references);
    Phy::StopFXPhysicsIntegration();  // a second stop does nothing

    // Without a world there is nothing to start.
    Phy::SetCurrentWorld(nullptr);
    EXPECT_FALSE(Phy::StartFXPhysicsIntegration());
    EXPECT_EQ(FXRepository::Instance()->Find(plain->nameKey), plain);
}

// The sample environment file: a physics environment with its spin while the integration runs,
// and still readable (as the plain class) once it has stopped.
TEST_F(FXDebrisTest, TheSampleEnvironmentFileLoadsWhileRunningAndAfter)
{
    std::string bytes;
    std::string error;
    ASSERT_EQ(util::ReadWholeFile(std::string(AFL2_SAMPLE_EFFECTS) + "/debris_world.bfx", 1 << 16,
                                  bytes, error),
              util::ReadResult::kOk)
        << error;
    auto read = [&bytes]
    {
        fs::RamStream in;
        EXPECT_TRUE(in.Attach(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        return FXPtr<FXBase>(fx::ReadBinaryEffect(in, "debris_world"));
    };
    ASSERT_TRUE(Phy::StartFXPhysicsIntegration());
    FXPtr<FXBase> running = read();
    auto* physics = dynamic_cast<Phy::PhyFXPhyWorldEnv*>(running.Get());
    ASSERT_NE(physics, nullptr);
    physics->PostLoad();
    const float k = Phy::PhyFXPhyWorldEnv::kDegreesToRadians;
    EXPECT_EQ(physics->spinRate, (Math::Vector3f{90.0f * k, 0.0f, 180.0f * k}));
    EXPECT_EQ(physics->m_initSpinEpsilonZ, 0.5f);

    Phy::StopFXPhysicsIntegration();
    FXPtr<FXBase> stopped = read();
    ASSERT_NE(stopped.Get(), nullptr);
    EXPECT_EQ(dynamic_cast<Phy::PhyFXPhyWorldEnv*>(stopped.Get()), nullptr);
    auto* plain = dynamic_cast<FXPhyWorldEnv*>(stopped.Get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_initSpinX, 90.0f);
}

// With an effect manager the lists are drained by its hook "GamePhyFXPhyWorldEnv", which the
// stop takes away again.
TEST_F(FXDebrisTest, TheManagersHookDrainsTheLists)
{
    ASSERT_TRUE(FXManager::Startup("fdtest:", true, false, nullptr));
    FXManager& manager = *FXManager::Instance();
    FXPtr<Phy::PhyFXPhyWorldEnv> environment = Start();
    ASSERT_EQ(manager.GetHooks().size(), 1u);
    EXPECT_STREQ(manager.GetHooks()[0].name.data(), FXManager::kHookName);

    // Models are found under the manager's root now.
    const Inv::RefBase blueprint = FileBlueprint("fdtest:fd_crate.rmdl", 1);
    FXPtr<FXMeshType> mesh = MakeType<FXMeshType>("fd_rooted_mesh");
    mesh->m_mesh = "fd_crate.rmdl";
    const int32_t ground = KitBodies();
    // Objects are the manager's pool's while it runs.
    ASSERT_NE(FXMemory::GetPublished(), nullptr);
    FXTestObject* piece =
        FXObject::Create<FXTestObject>(*FXMemory::GetPublished(), nullptr, mesh.Get(), 0);
    ASSERT_NE(piece, nullptr);
    environment->BindObject(piece);
    environment->PlaceObject(piece, Math::Matrix43f::Identity(), Math::Matrix43f::Identity(), {});
    EXPECT_FALSE(StateOf(piece)->ready);
    manager.RunHooks();
    EXPECT_TRUE(StateOf(piece)->ready);
    EXPECT_EQ(KitBodies(), ground + 1);
    delete piece;
    manager.RunHooks();
    EXPECT_EQ(KitBodies(), ground);

    Phy::StopFXPhysicsIntegration();
    EXPECT_TRUE(manager.GetHooks().empty());
    environment = FXPtr<Phy::PhyFXPhyWorldEnv>();
    FXManager::Shutdown();
    RegisterFXClasses();  // the manager's shut-down took them with it
}

TEST_F(FXDebrisTest, TheSpinDrawsZThenYThenX)
{
    FXPtr<Phy::PhyFXPhyWorldEnv> environment(new Phy::PhyFXPhyWorldEnv(Key("fd_spin"), 0));
    const float k = Phy::PhyFXPhyWorldEnv::kDegreesToRadians;
    struct Case
    {
        bool random;
        Math::Vector3f rate;     // degrees per second
        Math::Vector3f epsilon;  // x, y, z
    };
    const Case cases[] = {
        {true, {0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}},
        {true, {0.0f, 0.0f, 0.0f}, {1.0f, 0.25f, 0.0f}},
        {false, {90.0f, 0.0f, 30.0f}, {0.0f, 0.0f, 0.0f}},
        {false, {90.0f, 45.0f, 30.0f}, {1.0f, 0.5f, 0.25f}},
    };
    for (const Case& c : cases)
    {
        environment->m_initSpinRandom = c.random;
        environment->m_initSpinX = c.rate.x;
        environment->m_initSpinY = c.rate.y;
        environment->m_initSpinZ = c.rate.z;
        environment->m_initSpinEpsilonX = c.epsilon.x;
        environment->m_initSpinEpsilonY = c.epsilon.y;
        environment->m_initSpinEpsilonZ = c.epsilon.z;
        environment->PostLoad();
        const Math::Vector3f rate = c.random ? Math::Vector3f{600.0f, 600.0f, 600.0f} : c.rate;
        EXPECT_EQ(environment->spinRate, (Math::Vector3f{rate.x * k, rate.y * k, rate.z * k}));

        const uint32_t index = FXRandom().GetIndex();
        const float uz = FXRandom().GetUnitInclusive();
        const float uy = FXRandom().GetUnitInclusive();
        const float ux = FXRandom().GetUnitInclusive();
        FXRandom().SetIndex(index);
        const Math::Vector3f spin = Phy::ComputeFXDebrisSpin(*environment);
        EXPECT_EQ(FXRandom().GetIndex(), index + 3);
        const Math::Vector3f u{ux, uy, uz};
        const float draws[] = {u.x, u.y, u.z};
        const float rates[] = {rate.x * k, rate.y * k, rate.z * k};
        const float epsilons[] = {c.epsilon.x, c.epsilon.y, c.epsilon.z};
        const float spins[] = {spin.x, spin.y, spin.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            const float expected = c.random ? rates[axis] * epsilons[axis] * draws[axis]
                                            : rates[axis] * (1.0f + epsilons[axis] * draws[axis]);
            EXPECT_FLOAT_EQ(spins[axis], expected) << axis;
            if (c.random)
            {
                EXPECT_LE(spins[axis], 600.0f * epsilons[axis] * k);
                EXPECT_GE(spins[axis], 0.0f);
            }
        }
    }
    // 90 degrees a second with no random part is exactly that.
    environment->m_initSpinRandom = false;
    environment->m_initSpinEpsilonX = 0.0f;
    environment->PostLoad();
    EXPECT_EQ(Phy::ComputeFXDebrisSpin(*environment).x, 90.0f * k);
}

// At a limit of 100 the 101st piece goes to the fallback; one release lets the next one in.
// What is not a mesh (or has no model) goes to the fallback too; a combo's first mesh child
// names the blueprint.
TEST_F(FXDebrisTest, PiecesPastTheLimitGoToTheFallback)
{
    FXPtr<Phy::PhyFXPhyWorldEnv> environment = Start();
    Integration().SetDebrisLimit(100);
    std::vector<FXTestObject*> pieces;
    for (int i = 0; i < 101; ++i)
    {
        pieces.push_back(m_pool.Make(nullptr, i, m_mesh.Get()));
        environment->BindObject(pieces.back());
    }
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_NE(StateOf(pieces[i]), nullptr) << i;
    }
    ASSERT_NE(pieces[100]->m_environmentState, nullptr);
    EXPECT_EQ(pieces[100]->m_environmentState->GetOwner(), environment->GetFallback());
    EXPECT_EQ(Integration().GetDebrisCount(), 100);

    environment->UnbindObject(pieces[0]);
    EXPECT_EQ(pieces[0]->m_environmentState, nullptr);
    EXPECT_EQ(Integration().GetDebrisCount(), 99);
    FXTestObject* next = m_pool.Make(nullptr, 101, m_mesh.Get());
    environment->BindObject(next);
    EXPECT_NE(StateOf(next), nullptr);

    FXTestObject* plain = m_pool.Make(nullptr, 102, nullptr);
    FXPtr<FXMeshType> empty = MakeType<FXMeshType>("fd_empty");
    FXTestObject* noModel = m_pool.Make(nullptr, 103, empty.Get());
    FXPtr<FXComboType> combo = MakeType<FXComboType>("fd_combo");
    combo->m_slots[1] = m_pairMesh.Get();
    FXTestObject* group = m_pool.Make(nullptr, 104, combo.Get());
    Integration().SetDebrisLimit(1000);
    for (FXTestObject* object : {plain, noModel, group})
    {
        environment->BindObject(object);
    }
    EXPECT_EQ(plain->m_environmentState->GetOwner(), environment->GetFallback());
    EXPECT_EQ(noModel->m_environmentState->GetOwner(), environment->GetFallback());
    ASSERT_NE(StateOf(group), nullptr);
    EXPECT_EQ(StateOf(group)->path, Phy::MakePhysicsFileName("fd_pair.rmdl"));

    for (FXTestObject* object : pieces) delete object;
    for (FXTestObject* object : {next, plain, noModel, group}) delete object;
    Phy::ProcessFXPhysicsStarts();
    EXPECT_EQ(Integration().GetDebrisCount(), 0);
}

// A piece is launched with the effect's velocity, followed by its particle, and destroyed with
// it; a blueprint that makes more than one body (or none) gives no body and the particle is
// let go at its next update.
TEST_F(FXDebrisTest, ABodyIsLaunchedFollowedAndReleased)
{
    FXPtr<Phy::PhyFXPhyWorldEnv> environment = Start();
    const int32_t ground = KitBodies();
    FXTestObject* piece = m_pool.Make(nullptr, 0, m_mesh.Get());
    environment->BindObject(piece);
    ASSERT_NE(StateOf(piece), nullptr);
    EXPECT_FALSE(environment->UpdateObject(piece, 0.05f, Math::Matrix43f::Identity(), nullptr));
    Launch(*environment, piece, {3.0f, 4.0f, 0.0f});
    Phy::FXMeshAnimator* state = StateOf(piece);
    ASSERT_TRUE(state->ready);
    ASSERT_NE(state->animatorData, nullptr);
    EXPECT_EQ(KitBodies(), ground + 1);
    Phy::Entity* body = state->animatorData->GetEntities().GetItems().front();
    Math::Vector3f velocity;
    body->GetLinearVelocity(velocity);
    EXPECT_NEAR(velocity.x, 3.0f, 1e-4f);
    EXPECT_NEAR(velocity.y, 4.0f, 1e-4f);

    m_world->Update(0.05f);
    EXPECT_FALSE(environment->UpdateObject(piece, 0.05f, Math::Matrix43f::Identity(), nullptr));
    Math::Matrix43f transform;
    body->GetTransform(transform);
    EXPECT_EQ(piece->m_transform.Row(3), transform.Row(3));
    EXPECT_GT(piece->m_transform.Row(3).x, 0.0f);
    body->GetLinearVelocity(velocity);
    EXPECT_EQ(piece->m_velocity, velocity);
    // A long frame ends the environment's care without touching the body.
    EXPECT_TRUE(environment->UpdateObject(piece, 0.6f, Math::Matrix43f::Identity(), nullptr));

    delete piece;  // lets go of its state: the release is queued
    EXPECT_EQ(KitBodies(), ground + 1);
    Phy::ProcessFXPhysicsStarts();
    EXPECT_EQ(KitBodies(), ground);
    EXPECT_EQ(Integration().GetLaunchedCount(), 1u);

    for (FXMeshType* mesh : {m_pairMesh.Get(), m_missingMesh.Get()})
    {
        FXTestObject* failed = m_pool.Make(nullptr, 1, mesh);
        environment->BindObject(failed);
        Launch(*environment, failed, {});
        ASSERT_NE(StateOf(failed), nullptr);
        EXPECT_TRUE(StateOf(failed)->ready);
        EXPECT_EQ(StateOf(failed)->animatorData, nullptr);
        EXPECT_EQ(KitBodies(), ground);
        EXPECT_TRUE(environment->UpdateObject(failed, 0.05f, Math::Matrix43f::Identity(), nullptr));
        EXPECT_EQ(failed->m_environmentState, nullptr);
        Phy::ProcessFXPhysicsStarts();
        delete failed;
    }
    EXPECT_EQ(Integration().GetDebrisCount(), 0);
}

// Requests name their state by a checked handle: one whose state has gone is dropped, and a
// second start of a started piece makes no second body.
TEST_F(FXDebrisTest, StaleAndRepeatedRequestsAreDropped)
{
    FXPtr<Phy::PhyFXPhyWorldEnv> environment = Start();
    const int32_t ground = KitBodies();
    FXTestObject* piece = m_pool.Make(nullptr, 0, m_mesh.Get());
    environment->BindObject(piece);
    const Phy::FXDebrisHandle handle = StateOf(piece)->handle;
    EXPECT_EQ(Integration().Resolve(handle), StateOf(piece));
    Launch(*environment, piece, {});
    Launch(*environment, piece, {});
    EXPECT_EQ(KitBodies(), ground + 1);
    EXPECT_EQ(Integration().GetDroppedCount(), 1u);

    environment->DestroyObjectState(piece, true);  // kept
    EXPECT_NE(piece->m_environmentState, nullptr);
    environment->DestroyObjectState(piece, false);
    EXPECT_EQ(piece->m_environmentState, nullptr);
    Phy::ProcessFXPhysicsStarts();
    EXPECT_EQ(KitBodies(), ground);
    EXPECT_EQ(Integration().Resolve(handle), nullptr);

    // The slot is used again under a new serial; the old handle stays dead.
    FXTestObject* other = m_pool.Make(nullptr, 1, m_mesh.Get());
    environment->BindObject(other);
    EXPECT_EQ(StateOf(other)->handle.index, handle.index);
    EXPECT_NE(StateOf(other)->handle.serial, handle.serial);
    EXPECT_EQ(Integration().Resolve(handle), nullptr);
    Integration().QueueStart(handle, Math::Matrix43f::Identity(), {}, {});
    Integration().QueueRelease(handle);
    Integration().QueueRelease(Phy::FXDebrisHandle{});  // gives back only the place
    Phy::ProcessFXPhysicsStarts();
    EXPECT_EQ(KitBodies(), ground);
    EXPECT_FALSE(StateOf(other)->ready);
    EXPECT_EQ(Integration().GetDroppedCount(), 3u);
    delete piece;
    delete other;
}

// The contact source names who hears of each new body's contacts: a chunk dropped on the floor
// reports to its callback with the source's user value (and 0 for the floor); a body made
// after the source is cleared reports to nobody.
TEST_F(FXDebrisTest, ADebrisBodysContactsGoWhereTheSourceSays)
{
    Phy::SetTerrainPhysics(nullptr);
    Phy::InstallInstanceCollisionDispatch(*m_world);
    FXPtr<Phy::PhyFXPhyWorldEnv> environment = Start();
    std::vector<const Inv::Resource*> asked;
    int32_t heard = 0;
    Integration().SetDebrisContactSource(
        [&](const Inv::RefBase& blueprint)
        {
            asked.push_back(blueprint.GetResource());
            return Phy::FXDebrisContactTarget{
                7, [&](const Phy::ContactReport&, intptr_t self, intptr_t other)
                {
                    EXPECT_EQ(self, 7);
                    EXPECT_EQ(other, 0);
                    ++heard;
                }};
        });
    FXTestObject* heardPiece = m_pool.Make(nullptr, 0, m_mesh.Get());
    environment->BindObject(heardPiece);
    Math::Matrix43f low;
    low.SetRow(3, {0.0f, 0.5f, 0.0f});
    environment->PlaceObject(heardPiece, low, low, {0.0f, -1.0f, 0.0f});
    Phy::ProcessFXPhysicsStarts();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], m_box.GetResource());
    EXPECT_EQ(StateOf(heardPiece)->animatorData->GetUserValue(), 7);
    std::vector<Phy::FXPhysicsIntegration::DebrisBody> bodies;
    Integration().CollectDebrisBodies(bodies);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].handle.serial, StateOf(heardPiece)->handle.serial);
    EXPECT_EQ(bodies[0].body, StateOf(heardPiece)->animatorData->GetEntities().GetItems().front());
    for (int32_t frame = 0; frame < 20; ++frame)
    {
        m_world->Update(0.05f);
    }
    EXPECT_GT(heard, 0);

    Integration().SetDebrisContactSource({});
    FXTestObject* quietPiece = m_pool.Make(nullptr, 1, m_mesh.Get());
    environment->BindObject(quietPiece);
    Launch(*environment, quietPiece, {});
    EXPECT_EQ(StateOf(quietPiece)->animatorData->GetUserValue(), 0);
    EXPECT_FALSE(StateOf(quietPiece)->animatorData->HasCollisionCallback());
    delete heardPiece;
    delete quietPiece;
    Phy::ProcessFXPhysicsStarts();
}

// Stopping with live debris: queued starts are dropped, the bodies go, and the particles still
// holding states delete them when they go. The limit follows the spec level.
TEST_F(FXDebrisTest, StoppingWithLiveDebrisAndTheSpecLevel)
{
    FXPtr<Phy::PhyFXPhyWorldEnv> environment = Start();
    const Phy::PhysicsSettings& settings = m_world->GetSettings();
    for (uint32_t level : {0u, 1u, 2u, 7u})
    {
        Phy::NotifySystemSpecObservers(level);
        EXPECT_EQ(
            Integration().GetDebrisLimit(),
            static_cast<int32_t>(settings.specLimits[level > 2 ? 2 : level][Phy::kNumAllowedPhyFX]))
            << level;
    }
    const int32_t ground = KitBodies();
    FXTestObject* launched = m_pool.Make(nullptr, 0, m_mesh.Get());
    FXTestObject* queued = m_pool.Make(nullptr, 1, m_mesh.Get());
    environment->BindObject(launched);
    environment->BindObject(queued);
    Launch(*environment, launched, {});
    Math::Matrix43f at;
    environment->PlaceObject(queued, at, at, {});
    EXPECT_EQ(Integration().GetQueuedStarts(), 1u);
    EXPECT_EQ(KitBodies(), ground + 1);

    Phy::StopFXPhysicsIntegration();
    EXPECT_EQ(KitBodies(), ground);
    ASSERT_NE(StateOf(launched), nullptr);
    EXPECT_EQ(StateOf(launched)->animatorData, nullptr);
    // Without the integration the piece is let go at its next update.
    EXPECT_TRUE(environment->UpdateObject(launched, 0.05f, Math::Matrix43f::Identity(), nullptr));
    EXPECT_EQ(launched->m_environmentState, nullptr);
    delete launched;
    delete queued;
}
}  // namespace

namespace
{
// A ground of plain heights rising 5 cm a metre along x and along z, on which the sample's
// chunk (one box 0.8 x 0.45 x 0.5 of 4 kg) is thrown: every piece lands on the ground and
// comes to rest within 5 s, and the 101st piece at a limit of 100 goes to the fallback.
TEST_F(FXDebrisTest, ThrownChunksLandOnTheGroundAndRest)
{
    constexpr int32_t kSamples = 41;
    constexpr float kHalf = 20.0f;
    auto ground = [](float x, float z) { return 1.0f + 0.05f * (x + z); };
    std::vector<float> heights;
    for (int32_t j = 0; j < kSamples; ++j)
    {
        for (int32_t i = 0; i < kSamples; ++i)
        {
            heights.push_back(ground(static_cast<float>(i) - kHalf, static_cast<float>(j) - kHalf));
        }
    }
    physicstest::GridTerrain terrain(kSamples, kSamples, heights);
    Phy::SetTerrainPhysics(&terrain);

    auto* blueprint = new Havok::HavokPhyBluePrint();
    blueprint->SetName(Phy::MakePhysicsFileName("fd_chunk.rmdl").c_str());
    Phy::BodyDescription chunk;
    chunk.shape = Phy::ShapeKind::Box;
    chunk.halfExtents = {0.4f, 0.225f, 0.25f};
    chunk.mass = 4.0f;
    chunk.friction = 0.7f;
    chunk.restitution = 0.3f;
    auto data = std::make_shared<Havok::HkRigidBodyData>();
    data->body = chunk;
    ASSERT_TRUE(blueprint->AddRigidBody(
        "fd_chunk", new Havok::HavokRigidBodyNode(&Havok::NodeSerializer::Instance(), data)));
    Phy::Rig rig;
    rig.rigidBodies = {{Key("fd_chunk"), Phy::kMotionDynamic, Key("fd_debris")}};
    ASSERT_TRUE(blueprint->AddRig("healthy", rig));
    ASSERT_TRUE(blueprint->SetDefaultRig(Key("healthy")));
    const Inv::RefBase held(Inv::Warehouse::Instance().AddResource(
        blueprint, Havok::HavokPhyBluePrintTypeInfo::Instance()));
    FXPtr<FXMeshType> mesh = MakeType<FXMeshType>("fd_chunk_mesh");
    mesh->m_mesh = "fd_chunk.rmdl";

    FXPtr<Phy::PhyFXPhyWorldEnv> environment = Start();
    environment->m_initSpinX = 90.0f;
    environment->m_initSpinZ = 180.0f;
    environment->m_initSpinEpsilonX = 0.5f;
    environment->PostLoad();
    Integration().SetDebrisLimit(100);
    std::vector<FXTestObject*> pieces;
    for (int32_t i = 0; i < 101; ++i)
    {
        FXTestObject* piece = m_pool.Make(nullptr, i, mesh.Get());
        environment->BindObject(piece);
        const float x = static_cast<float>(i % 10) * 2.0f - 9.0f;
        const float z = static_cast<float>(i / 10) * 2.0f - 9.0f;
        Math::Matrix43f at;
        at.SetRow(3, {x, ground(x, z) + 0.6f, z});
        environment->PlaceObject(piece, Math::Matrix43f::Identity(), at,
                                 {0.5f * static_cast<float>(i % 3) - 0.5f, 1.0f, 0.0f});
        pieces.push_back(piece);
    }
    EXPECT_EQ(pieces[100]->m_environmentState->GetOwner(), environment->GetFallback());
    pieces.pop_back();  // the fallback's piece takes no further part
    Phy::ProcessFXPhysicsStarts();
    EXPECT_EQ(Integration().GetLaunchedCount(), 100u);

    for (int32_t frame = 0; frame < 100; ++frame)  // 5 s
    {
        m_world->Update(0.05f);
        for (FXTestObject* piece : pieces)
        {
            ASSERT_FALSE(
                environment->UpdateObject(piece, 0.05f, Math::Matrix43f::Identity(), nullptr));
        }
    }
    for (FXTestObject* piece : pieces)
    {
        Phy::Entity* body = StateOf(piece)->animatorData->GetEntities().GetItems().front();
        Math::Matrix43f transform;
        body->GetTransform(transform);
        EXPECT_EQ(piece->m_transform.Row(3), transform.Row(3));
        // The lowest corner against the ground under it.
        float lowest = 1e9f;
        float gap = 0.0f;
        for (int32_t corner = 0; corner < 8; ++corner)
        {
            const Math::Vector3f local{(corner & 1) ? 0.4f : -0.4f, (corner & 2) ? 0.225f : -0.225f,
                                       (corner & 4) ? 0.25f : -0.25f};
            const Math::Vector3f p = Math::TransformPoint43(local, transform);
            if (p.y < lowest)
            {
                lowest = p.y;
                gap = p.y - ground(p.x, p.z);
            }
        }
        EXPECT_NEAR(gap, 0.0f, 0.02f) << piece->m_id << " at " << transform.Row(3).x << " "
                                      << transform.Row(3).y << " " << transform.Row(3).z;
        Math::Vector3f velocity;
        Math::Vector3f spin;
        body->GetLinearVelocity(velocity);
        body->GetAngularVelocity(spin);
        EXPECT_LT(Math::Length(velocity), 0.05f) << piece->m_id;
        EXPECT_LT(Math::Length(spin), 0.1f) << piece->m_id;
    }
    for (FXTestObject* piece : pieces) delete piece;
    Phy::ProcessFXPhysicsStarts();
    EXPECT_EQ(Integration().GetDebrisCount(), 0);
    Phy::StopFXPhysicsIntegration();
    Phy::SetTerrainPhysics(nullptr);
}
}  // namespace
