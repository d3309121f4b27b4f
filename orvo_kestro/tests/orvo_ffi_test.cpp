/*
 * Drives the wrapper objects for files, artboards, state machines, inputs and components against
 * the fake engine, and compares the exact calls, arguments and buffer bytes that arrive there. A
 * test usually loads a file, takes an artboard from it and a state machine or part from that, then
 * clears the recorded calls so that only the operation under test remains. Handle 0 from the
 * engine stands for nothing found and must become a null pointer. Wrappers are locals, so their
 * destructors run before TearDown looks at the faults, and a second release there fails the test
 * too.
 */
#include "fake_engine_test.hpp"
#include "src/orvo_ffi.hpp"
#include "src/orvo_renderer_ffi.hpp"

namespace kestro::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using wendo::AABB;
using wendo::Mat2D;

using HandleTest = FakeEngineTest;

// Gets the engine handle behind a wrapper by casting to the base that holds it. Casting a
// reference means that an object without that base throws std::bad_cast rather than giving a null
// pointer.
uint64_t pointerOf(const auto& object) {
    return dynamic_cast<const OrvoFFIReference&>(object).pointer();
}

// The length and content of these six bytes reappear in the expected loadOrvoFile call of the
// lookup test, so the two must change together.
std::unique_ptr<FFIOrvoFile> loadFile() {
    const uint8_t bytes[] = {'O', 'R', 'V', 'O', 0, 1};
    return decodeFFIOrvoFile(bytes);
}

TEST_F(HandleTest, DecodeHandsTheBytesToTheEngineAndWrapsTheFile) {
    const std::vector<uint8_t> bytes{'O', 'R', 'V', 'O', 0, 1, 2, 255};
    auto file = decodeFFIOrvoFile(bytes);
    ASSERT_NE(file, nullptr);
    // The length travels as an argument, while the bytes are what the engine read from the buffer
    // it was given.
    EXPECT_THAT(fake().calls(), ElementsAre(Call{"loadOrvoFile", {uint64_t{8}}, bytes}));
    EXPECT_TRUE(fake().isLive(file->pointer()));

    // A scripted result serves one call only, so each failing load needs its own.
    fake().scriptHandles("loadOrvoFile", {0});
    EXPECT_EQ(decodeFFIOrvoFile(bytes), nullptr);
    fake().scriptHandles("loadOrvoFile", {0});
    EXPECT_EQ(decodeFFIOrvoFile({}), nullptr);
    // Empty input is still passed on, with length 0 and no bytes; the null result comes from the
    // engine's answer and not from an early return.
    EXPECT_EQ(fake().calls().back(), (Call{"loadOrvoFile", {uint64_t{0}}}));
}

TEST_F(HandleTest, LookupsPassTheOwnerAndTheNameAndYieldNullForNothing) {
    auto file = loadFile();
    auto artboard = file->artboard("Hero");
    ASSERT_NE(artboard, nullptr);
    auto machine = artboard->defaultStateMachine();
    ASSERT_NE(machine, nullptr);
    auto animation = artboard->animationNamed("walk");
    auto component = artboard->component("muzzle");
    auto boolean = machine->boolean("isWalking");
    auto number = machine->number("aim");
    auto trigger = machine->trigger("Pressed");
    ASSERT_TRUE(animation && component && boolean && number && trigger);

    // Each lookup must carry the handle of the object it was made on: the file for artboards, the
    // artboard for animations and components, the machine for inputs.
    const uint64_t f = file->pointer();
    const uint64_t a = pointerOf(*artboard);
    const uint64_t m = pointerOf(*machine);
    EXPECT_THAT(fake().calls(),
                ElementsAre(Call{"loadOrvoFile", {uint64_t{6}}, {'O', 'R', 'V', 'O', 0, 1}},
                            Call{"orvoFileArtboardNamed", {f, std::string("Hero")}},
                            Call{"orvoArtboardStateMachineDefault", {a}},
                            Call{"artboardAnimationNamed", {a, std::string("walk")}},
                            Call{"artboardComponentNamed", {a, std::string("muzzle")}},
                            Call{"stateMachineInstanceBoolean", {m, std::string("isWalking")}},
                            Call{"stateMachineInstanceNumber", {m, std::string("aim")}},
                            Call{"stateMachineInstanceTrigger", {m, std::string("Pressed")}}));

    // One 0 is queued for each of the eight lookup functions, and each is used up by one call
    // below.
    for (const char* maker :
         {"orvoFileArtboardNamed", "orvoFileArtboardDefault", "orvoArtboardStateMachineDefault",
          "artboardAnimationNamed", "artboardComponentNamed", "stateMachineInstanceBoolean",
          "stateMachineInstanceNumber", "stateMachineInstanceTrigger"}) {
        fake().scriptHandles(maker, {0});
    }
    EXPECT_EQ(file->artboard("missing"), nullptr);
    EXPECT_EQ(file->defaultArtboard(), nullptr);
    EXPECT_EQ(artboard->defaultStateMachine(), nullptr);
    // Parts need a name not looked up before on this owner: for "walk" the fake would return the
    // handle it already keeps and never reach the scripted 0.
    EXPECT_EQ(artboard->animationNamed("missing"), nullptr);
    EXPECT_EQ(artboard->component("missing"), nullptr);
    EXPECT_EQ(machine->boolean("missing"), nullptr);
    EXPECT_EQ(machine->number("missing"), nullptr);
    EXPECT_EQ(machine->trigger("missing"), nullptr);
}

TEST_F(HandleTest, EveryLookupIsANewIndependentInstance) {
    auto file = loadFile();
    auto first = file->artboard("Zombie");
    auto second = file->artboard("Zombie");
    ASSERT_TRUE(first && second);
    EXPECT_NE(pointerOf(*first), pointerOf(*second));
    // Releasing one instance must leave the other usable, although both came from the same name.
    first->dispose();
    auto renderer = Renderer::make();
    second->draw(renderer);
    EXPECT_EQ(fake().calls().back(), (Call{"artboardDraw", {pointerOf(*second), renderer.pointer()}}));
    EXPECT_NE(pointerOf(*file->defaultArtboard()), pointerOf(*file->defaultArtboard()));
}

// Artboards and state machines are new instances on each lookup, but parts belong to their owner.
// Their wrappers therefore must not release anything, or a second wrapper for the same part would
// be left with a dead handle.
TEST_F(HandleTest, PartLookupsShareTheEnginesHandleAndDroppingAWrapperCallsNothing) {
    auto file = loadFile();
    auto artboard = file->artboard("Hero");
    auto machine = artboard->defaultStateMachine();
    fake().clearCalls();
    {
        auto muzzle = artboard->component("muzzle");
        auto again = artboard->component("muzzle");
        auto aim = machine->number("aim");
        auto aimAgain = machine->number("aim");
        EXPECT_EQ(pointerOf(*muzzle), pointerOf(*again));
        EXPECT_EQ(pointerOf(*aim), pointerOf(*aimAgain));
        // Four lookups, but two distinct pairs of owner and name.
        EXPECT_EQ(fake().partCount(), 2u);
    }
    // After the block all four wrappers are gone, and the list still holds nothing but the
    // lookups: no release was sent. It also shows that the wrappers don't cache, as a repeated
    // lookup asks the engine again.
    EXPECT_THAT(fake().callNames(), ElementsAre("artboardComponentNamed", "artboardComponentNamed",
                                                "stateMachineInstanceNumber", "stateMachineInstanceNumber"));
    machine->dispose();
    artboard->dispose();
    EXPECT_EQ(fake().partCount(), 0u); // parts go with their owners
}

TEST_F(HandleTest, ArtboardOperations) {
    auto file = loadFile();
    auto artboard = file->artboard("Hero");
    const uint64_t a = pointerOf(*artboard);
    auto path = Renderer::makePath(true);
    const uint64_t p = static_cast<FFIRenderPath&>(*path).pointer();
    path->lineTo(1, 1); // pending commands are not encoded by addToRenderPath
    // clearCalls empties only the list of calls, so this scripted result survives it.
    fake().scriptBool("artboardSetText", false);
    fake().clearCalls();

    EXPECT_FALSE(artboard->setText("word", "BLAM!!"));
    artboard->setFrameOrigin(false);
    Mat2D m = Mat2D::fromTranslate(3.25, -4);
    // Makes the matrix 2, 0, 0, 1, 3.25, -4, so that mixing up the scale and translation slots
    // would show in the arguments.
    m[0] = 2;
    artboard->setRenderTransform(m);
    artboard->addToRenderPath(*path, Mat2D::fromScale(0.5, 0.5));
    EXPECT_THAT(fake().calls(),
                ElementsAre(Call{"artboardSetText", {a, std::string("word"), std::string("BLAM!!")}},
                            Call{"artboardSetFrameOrigin", {a, false}},
                            Call{"artboardSetRenderTransform", {a, 2.0f, 0.0f, 0.0f, 1.0f, 3.25f, -4.0f}},
                            Call{"artboardAddToRenderPath", {a, p, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f}}));
}

TEST_F(HandleTest, BoundsReadTheQueryBufferIntoANewBoxEachTime) {
    auto file = loadFile();
    auto artboard = file->artboard("Hero");
    fake().setBounds({-10.5f, -20, 30, 40.25f});
    AABB first = artboard->bounds();
    AABB second = artboard->bounds();
    EXPECT_EQ(first.values(), (std::array<float, 4>{-10.5f, -20, 30, 40.25f}));
    // Writing to the first box must not show in the second, which proves that each holds its own
    // copy and not a view of the shared query buffer.
    first[0] = 99;
    EXPECT_EQ(second[0], -10.5f);
    // Two reads make two engine calls, as bounds are not remembered between them.
    EXPECT_EQ(fake().callsNamed("artboardBounds").size(), 2u);
}

TEST_F(HandleTest, StateMachineAndInputs) {
    auto file = loadFile();
    auto artboard = file->artboard("Hero");
    auto machine = artboard->defaultStateMachine();
    auto boolean = machine->boolean("b");
    auto number = machine->number("n");
    auto trigger = machine->trigger("t");
    auto animation = artboard->animationNamed("a");
    fake().clearCalls();

    // Time is a double here but a float in the engine, so the expected value is narrowed in the
    // same way.
    machine->advance(1.0 / 60.0);
    boolean->setValue(true);
    // Setting the same value again is sent again; unlike paint setters, inputs don't compare with
    // a held value.
    boolean->setValue(true);
    trigger->fire();
    animation->advance(0.5);
    const uint64_t m = pointerOf(*machine);
    EXPECT_THAT(fake().calls(),
                ElementsAre(Call{"stateMachineInstanceAdvance", {m, static_cast<float>(1.0 / 60.0)}},
                            Call{"setBooleanValue", {pointerOf(*boolean), true}},
                            Call{"setBooleanValue", {pointerOf(*boolean), true}},
                            Call{"fireTrigger", {pointerOf(*trigger)}},
                            Call{"animationInstanceAdvance", {pointerOf(*animation), 0.5f}}));

    // 0.1 has no exact float form, and the nearest float is slightly larger, about 0.1000000015.
    // Reading back gives that float widened to double, so it equals 0.1f but exceeds the double
    // 0.1.
    number->setValue(0.1);
    EXPECT_EQ(number->value(), static_cast<double>(0.1f));
    EXPECT_GT(number->value(), 0.1);
}

TEST_F(HandleTest, ComponentTransformsGoThroughSixFloats) {
    auto file = loadFile();
    auto artboard = file->artboard("Hero");
    auto component = artboard->component("muzzle");
    const uint64_t c = pointerOf(*component);
    Mat2D m = Mat2D::fromTranslate(12.5, -3);
    // Slot 1 is set so that the matrix is not symmetric: 1, 0.25, 0, 1, 12.5, -3. Swapping slots 1
    // and 2 on the way in or out would be noticed.
    m[1] = 0.25f;
    component->setWorldTransform(m);
    const Mat2D read = component->worldTransform();
    EXPECT_EQ(read.values(), m.values());
    component->setLocalFromWorld(Mat2D::fromScale(2, 3));
    EXPECT_EQ(
        fake().callsNamed("componentSetWorldTransform"),
        (std::vector<Call>{{"componentSetWorldTransform", {c, 1.0f, 0.25f, 0.0f, 1.0f, 12.5f, -3.0f}}}));
    EXPECT_EQ(fake().callsNamed("componentSetLocalFromWorld"),
              (std::vector<Call>{{"componentSetLocalFromWorld", {c, 2.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f}}}));
}

TEST_F(HandleTest, DisposeReleasesOnceAndDestructorsReleaseWhatIsStillHeld) {
    auto file = loadFile();
    auto artboard = file->artboard("Hero");
    auto machine = artboard->defaultStateMachine();
    const uint64_t f = file->pointer();
    const uint64_t a = pointerOf(*artboard);
    const uint64_t m = pointerOf(*machine);
    fake().clearCalls();
    machine->dispose();
    artboard->dispose();
    file->dispose();
    // From here on nothing may reach the engine: neither the second dispose nor the destructors
    // run by reset may release a handle again.
    machine->dispose();
    artboard->dispose();
    file->dispose();
    machine.reset();
    artboard.reset();
    file.reset();
    EXPECT_THAT(fake().calls(),
                ElementsAre(Call{"deleteStateMachineInstance", {m}}, Call{"deleteArtboardInstance", {a}},
                            Call{"deleteOrvoFile", {f}}));

    {
        // Nothing is disposed by hand here. Locals are destroyed in reverse order, so the machine
        // goes first, then the artboard, then the file.
        auto heldFile = loadFile();
        auto heldArtboard = heldFile->defaultArtboard();
        auto heldMachine = heldArtboard->defaultStateMachine();
        EXPECT_EQ(fake().liveCount(), 3u);
    }
    EXPECT_EQ(fake().liveCount(), 0u);
}

TEST_F(HandleTest, BatchesSendOneArrayOfHandlesInListOrder) {
    auto file = loadFile();
    auto artboard = file->artboard("Hero");
    auto first = artboard->defaultStateMachine();
    auto second = artboard->defaultStateMachine();
    auto third = artboard->defaultStateMachine();
    auto renderer = Renderer::make();
    fake().clearCalls();

    // An empty list returns without any engine call, even when a renderer is given.
    batchAdvanceFFI({}, 0.5);
    batchAdvanceAndRenderFFI({}, 0.5, renderer);
    EXPECT_THAT(fake().calls(), IsEmpty());

    // Deliberately not the order of creation, so that an array sorted by handle or built in
    // creation order would fail.
    std::vector<StateMachine*> machines{third.get(), first.get(), second.get()};
    std::vector<uint8_t> array;
    for (StateMachine* machine : machines) {
        // Each handle takes eight little-endian bytes, so three machines give an array of 24.
        const auto bytes = bytesOf(pointerOf(*machine));
        array.insert(array.end(), bytes.begin(), bytes.end());
    }
    // The count, and not the byte length, goes along with the array: 3 here.
    batchAdvanceFFI(machines, 0.25);
    batchAdvanceAndRenderFFI(machines, 1.0 / 30.0, renderer);
    EXPECT_THAT(fake().calls(),
                ElementsAre(Call{"stateMachineInstanceBatchAdvance", {uint64_t{3}, 0.25f}, array},
                            Call{"stateMachineInstanceBatchAdvanceAndRender",
                                 {uint64_t{3}, static_cast<float>(1.0 / 30.0), renderer.pointer()},
                                 array}));
}

} // namespace
} // namespace kestro::testing
