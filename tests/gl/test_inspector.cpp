// The inspector on a real context: F1 opens it over the frame and a second F1 closes
// it, the pictures the engine writes (screenshots, capture frames) never hold it, an
// edit made in it gives the picture of the statement it stands for, the GL state
// cache is true again after it drew, and the pointer over it is not the scene's.
#include "gl_fixture.h"

#include <FreeImage.h>

#include <cstring>
#include <vector>

#include "app/input.h"
#include "app/inspector.h"
#include "app/inspector_local.h"
#include "app/inspector_scene.h"
#include "app/command_log.h"
#include "app/script_runner.h"
#include "assets/screenshot.h"
#include "scene/projection.h"
#include "tests/support/box_object.h"
#include "tests/support/commands.h"
#include "tests/support/test_images.h"

namespace {

class InspectorGl : public GlTest {
protected:
    // A point inside the inspector's window (it opens at the top left) and one far
    // to the right of it, in window coordinates (y down).
    static constexpr int kInsideX = 200, kInsideY = 300, kOutsideX = 1100, kOutsideY = 400;

    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        setClearColour(*e, 0, 0, 1, 0);
    }

    void key(int vk) {
        platform::Message m{platform::MessageType::KeyDown};
        m.key = vk;
        windowProc(*e, m);
    }

    // A whole frame; the picture before the swap comes back (RGBA, rows bottom-up).
    std::vector<uint8_t> frame() {
        EXPECT_TRUE(drawFrame());
        completeFrame(*e);
        std::vector<uint8_t> p = backBuffer();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        presentFrame(*e);
        return p;
    }

    std::vector<uint8_t> backBuffer() {
        std::vector<uint8_t> p(size_t(e->width) * e->height * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, e->width, e->height, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    Rgb at(const std::vector<uint8_t>& p, int x, int yDown) const {
        const size_t i = (size_t(e->height - 1 - yDown) * e->width + x) * 4;
        return {p[i], p[i + 1], p[i + 2]};
    }

    // The pixel of a PNG the engine wrote, y down.
    Rgb pngAt(const std::string& path, int x, int yDown) {
        FIBITMAP* b = FreeImage_Load(FIF_PNG, path.c_str());
        EXPECT_NE(b, nullptr) << path;
        if (!b) return {-1, -1, -1};
        RGBQUAD q{};
        FreeImage_GetPixelColor(b, unsigned(x), unsigned(FreeImage_GetHeight(b) - 1 - yDown), &q);
        FreeImage_Unload(b);
        return {q.rgbRed, q.rgbGreen, q.rgbBlue};
    }

    const FieldRow& field(int classId, const char* word) {
        const KindView* v = classId == kClassScene ? &sceneView() : findView(classId);
        for (const FieldRow& f : v->fields)
            if (f.word && strcmp(f.word, word) == 0) return f;
        ADD_FAILURE() << "no field " << word;
        return v->fields[0];
    }
};

const Rgb kBlue{0, 0, 255};

TEST_F(InspectorGl, F1OpensItOverTheFrameAndASecondF1ClosesIt) {
    EXPECT_TRUE(near(at(frame(), kInsideX, kInsideY), kBlue));
    EXPECT_FALSE(e->inspecting);
    EXPECT_EQ(e->phaseTimes, nullptr);

    key(kInspectorKey);
    ASSERT_TRUE(inspectorOpen(*e));
    frame();
    std::vector<uint8_t> open = frame();
    EXPECT_FALSE(near(at(open, kInsideX, kInsideY), kBlue, 40)) << "the inspector's window covers its corner";
    EXPECT_TRUE(near(at(open, kOutsideX, kOutsideY), kBlue)) << "and nothing else";
    // F1 is still a key of the scene: scripts see it in `keystate`.
    EXPECT_EQ(e->keyState, kInspectorKey);

    key(kInspectorKey);
    EXPECT_FALSE(inspectorOpen(*e));
    EXPECT_FALSE(e->inspecting);
    EXPECT_EQ(e->phaseTimes, nullptr);
    EXPECT_TRUE(near(at(frame(), kInsideX, kInsideY), kBlue));
}

TEST_F(InspectorGl, WhileOpenEveryPhaseAndKindIsTimed) {
    cObject& o = testobj::place(*e, 0, {testobj::boxShape(10)}, {0, 0, -100});
    testobj::setDiffuse(o, {1, 0, 0, 1});
    key(kInspectorKey);
    for (int i = 0; i < 3; ++i) frame();
    // The frame being timed has begun: its drain and update are in, the rest of the
    // last frame went into the average.
    const FrameAverages& a = e->inspector->averages;
    EXPECT_GT(a.sum.phaseNs[int(FramePhase::Opaque)], 0);
    EXPECT_GT(a.sum.ownerNs[kClassObject], 0);
    EXPECT_GT(a.sum.swapNs, 0);
    EXPECT_GT(e->inspector->history->count, 0);
}

TEST_F(InspectorGl, PicturesTheEngineWritesNeverHoldIt) {
    key(kInspectorKey);
    frame();
    saveScreenshot(*e);
    e->frameCapturePath = (data / "capture.png").string();
    std::vector<uint8_t> shown = frame();
    ASSERT_FALSE(near(at(shown, kInsideX, kInsideY), kBlue, 40)) << "the inspector was drawn in this frame";
    EXPECT_TRUE(near(pngAt((data / "screen1.png").string(), kInsideX, kInsideY), kBlue));
    EXPECT_TRUE(near(pngAt((data / "capture.png").string(), kInsideX, kInsideY), kBlue));
}

TEST_F(InspectorGl, AnEditOfAPositionGivesThePictureOfTheStatement) {
    cObject& o = testobj::place(*e, 0, {testobj::boxShape(10)}, {0, 0, -100});
    testobj::setDiffuse(o, {1, 0, 0, 1});
    const std::vector<uint8_t> before = frame();
    key(kInspectorKey);
    frame();

    // What the position field's editor sends when set to the script point (30, 5, 90).
    const FieldRow& position = field(kClassObject, "position");
    float v[4];
    position.read(*e, 0, v);
    EXPECT_FLOAT_EQ(v[2], 100) << "shown as the script writes it";
    const float to[3] = {30, 5, 90};
    ASSERT_TRUE(queueInspectorEdit(*e, editRecord(kClassObject, 0, position.word, to, 3)));
    EXPECT_FLOAT_EQ(o.position[0], 0) << "edits run at the start of the next frame";
    key(kInspectorKey);   // the comparison is of the scene alone
    const std::vector<uint8_t> edited = frame();
    EXPECT_NE(edited, before);
    position.read(*e, 0, v);
    EXPECT_FLOAT_EQ(v[0], 30);
    EXPECT_FLOAT_EQ(v[2], 90);

    // The statement `object 0 position(30, 5, 90);` from where the object was.
    o.position = {0, 0, -100};
    updateMatrix(o);
    o.dirty = true;
    EXPECT_EQ(frame(), before);
    runCommand(*e, cmd(kClassObject, "position", 0, 30, 5, 90), false);
    EXPECT_EQ(frame(), edited);

    // Both are in the command log, the edit marked as the inspector's.
    const CommandLog& log = *e->commandLog;
    ASSERT_EQ(heldCommands(log), 2);
    EXPECT_TRUE(heldCommand(log, 0).fromInspector);
    EXPECT_FALSE(heldCommand(log, 1).fromInspector);
    EXPECT_EQ(memcmp(&heldCommand(log, 0).record, &heldCommand(log, 1).record, sizeof(CommandRecord)), 0);
}

TEST_F(InspectorGl, TheStateCacheIsTrueAfterItDrew) {
    // Lit, textured, blended and multi-unit states in the frame the inspector draws over.
    cObject& a = testobj::place(*e, 0, {testobj::boxShape(10)}, {-15, 0, -100});
    testobj::setDiffuse(a, {1, 0, 0, 1});
    cObject& b = testobj::place(*e, 1, {testobj::boxShape(10)}, {15, 0, -100});
    testobj::setDiffuse(b, {0, 1, 0, 0.5f});
    b.meshes[0].materials[0].transparent = true;
    b.hasTransparency = true;
    b.unlit = false;
    e->overlay = true;
    ASSERT_TRUE(drawFrame());
    const auto [ax, ay] = windowOf(-15, 0, -100);
    const auto [bx, by] = windowOf(15, 0, -100);
    const Rgb closedA = pixel(ax, ay), closedB = pixel(bx, by);
    finishFrame();

    key(kInspectorKey);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(drawFrame());
        EXPECT_TRUE(glStateAgrees(e->gl)) << "frame " << i << ", after the inspector drew in the one before";
        // The scene drawn after the inspector is the scene drawn without it.
        EXPECT_TRUE(near(pixel(ax, ay), closedA)) << pixel(ax, ay) << " against " << closedA;
        EXPECT_TRUE(near(pixel(bx, by), closedB)) << pixel(bx, by) << " against " << closedB;
        completeFrame(*e);
        EXPECT_TRUE(glStateAgrees(e->gl)) << "frame " << i << ", the inspector just drew";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        presentFrame(*e);
    }
}

// Every panel, with an element of every kind chosen in turn, draws without a GL
// error and leaves the state cache true (ImGui's own checks run in its library).
TEST_F(InspectorGl, EveryPanelDrawsWithEveryKindChosen) {
    ASSERT_TRUE(saveImage((data / "pic.png").string(), 64, 64, 24, [](int x, int) {
        return Rgba{uint8_t(x * 4), 128, 0, 255};
    }));
    cObject& o = testobj::place(*e, 0, {testobj::boxShape(10)}, {0, 0, -100});
    testobj::setDiffuse(o, {1, 0, 0, 1});
    // Without a font in this folder the first picture takes slot 0, which means none.
    ASSERT_TRUE(saveSolid((data / "first.png").string(), 64, 64, {255, 255, 255, 255}));
    runCommand(*e, cmd(kClassLoad, "first"), false);
    const int texture = runCommand(*e, cmd(kClassLoad, "pic"), false).result;
    ASSERT_GT(texture, 0);
    runCommand(*e, cmd(kClassObject, "texture", 0, float(texture)), false);
    for (const KindView& view : kindViews()) {
        const ElementKind* k = kindOf(view.classId);
        if (k && k->newWord) runCommand(*e, cmd(kClassNew, k->newWord, 0, 0), false);
    }
    runCommand(*e, cmd(kClassFramer, "total", 0, 3, 10), false);
    key(kInspectorKey);
    ::Inspector& in = *e->inspector;
    for (int panel = 0; panel < 4; ++panel) {
        showInspectorPanel(*e, InspectorPanel(panel));
        frame();
        EXPECT_TRUE(glStateAgrees(e->gl)) << "panel " << panel;
    }
    showInspectorPanel(*e, InspectorPanel::Scene);
    std::vector<int> kinds = {kClassScene};
    for (const KindView& view : kindViews()) kinds.push_back(view.classId);
    for (int classId : kinds) {
        in.selectedClass = classId;
        in.selectedSlot = 0;
        frame();
        EXPECT_TRUE(glStateAgrees(e->gl)) << classWord(classId);
        EXPECT_TRUE(classId == kClassScene || elementExists(*e, classId, 0)) << classWord(classId);
    }
}

// Typing a value into a field, as a viewer does it: Ctrl+click turns the position's
// x into a text field, Ctrl+A, "-60", Enter; the keys come as the window sends them,
// presses and releases of one frame together. The field's place is the layout of the
// Scene panel in a 1200 x 800 window with ImGui 1.86's own font.
TEST_F(InspectorGl, AValueTypedIntoAFieldBecomesItsStatement) {
    testobj::place(*e, 0, {testobj::boxShape(10)}, {0, 0, -100});
    key(kInspectorKey);
    e->inspector->selectedClass = kClassObject;
    e->inspector->selectedSlot = 0;
    frame();
    auto send = [&](platform::MessageType type, int k = 0, int x = 65, int y = 472) {
        platform::Message m{type};
        m.key = k;
        m.x = x;
        m.y = y;
        windowProc(*e, m);
    };
    using platform::MessageType;
    send(MessageType::MouseMove);
    frame();
    send(MessageType::KeyDown, 17);
    send(MessageType::LeftDown);
    send(MessageType::LeftUp);
    send(MessageType::KeyUp, 17);
    frame();
    frame();
    const int keyBefore = e->keyState;
    send(MessageType::KeyDown, 17);
    send(MessageType::KeyDown, 'A');
    send(MessageType::KeyUp, 'A');
    send(MessageType::KeyUp, 17);
    frame();
    frame();
    for (char c : std::string("-60")) {
        send(MessageType::KeyDown, c == '-' ? 189 : c);
        send(MessageType::Char, c);
        send(MessageType::KeyUp, c == '-' ? 189 : c);
    }
    frame();
    EXPECT_FLOAT_EQ(e->objects.at(0)->position[0], 0) << "typed, not yet entered";
    EXPECT_EQ(e->keyState, keyBefore) << "the keys typed into the field are not the scene's";
    send(MessageType::KeyDown, 13);
    send(MessageType::KeyUp, 13);
    frame();
    frame();
    EXPECT_FLOAT_EQ(e->objects.at(0)->position[0], -60) << "the click at (65, 472) should reach the position's x";
    EXPECT_FLOAT_EQ(e->objects.at(0)->position[2], -100);
    ASSERT_GE(heldCommands(*e->commandLog), 1);
    const CommandLogEntry& last = heldCommand(*e->commandLog, heldCommands(*e->commandLog) - 1);
    EXPECT_TRUE(last.fromInspector);
    char text[96];
    describeRecord(last.record, text, sizeof text);
    EXPECT_STREQ(text, "object 0 position(-60, 0, 100)");
}

TEST_F(InspectorGl, ThePointerOverItIsNotTheScenes) {
    key(kInspectorKey);
    frame();
    auto drag = [&](int x, int y) {
        platform::Message m{platform::MessageType::MouseMove};
        m.x = x;
        m.y = y;
        windowProc(*e, m);
        frame();   // ImGui learns where the pointer is
        platform::Message down{platform::MessageType::LeftDown};
        down.x = x;
        down.y = y;
        windowProc(*e, down);
        m.x = x + 40;
        windowProc(*e, m);
        platform::Message up{platform::MessageType::LeftUp};
        up.x = x + 40;
        up.y = y;
        windowProc(*e, up);
        // ImGui sees the press in one frame, and the release it held back in the next.
        frame();
        frame();
    };
    const float turned = e->camRot[1];
    drag(kInsideX, kInsideY);
    EXPECT_EQ(e->camRot[1], turned) << "a drag over the inspector does not turn the camera";
    drag(kOutsideX, kOutsideY);
    EXPECT_NE(e->camRot[1], turned) << "one beside it does";
}

}  // namespace
