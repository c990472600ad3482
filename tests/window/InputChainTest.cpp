/*
 * Tests how the window hands GLFW input down its ordered list of event handlers. Every handler is
 * offered an event until one returns true. The sink at the end logs, under its own source, the
 * events nobody took. Control with scancode 38 closes the window unless a handler reports that it
 * is editing text, and a closed window's frame neither draws nor polls. Events arrive in two ways:
 * fire() calls a GLFW callback at once, while XEvents queues real X events that reach handlers
 * only when window.frame() polls. inputCases() is the shared table of one event of each kind.
 */
#include "WindowFixture.h"
#include "XEvents.h"

#include "runtime/SinkEventHandler.h"

#include <gmock/gmock.h>

#include <functional>

using namespace Vorlanex;
using namespace WindowTests;

namespace {

// Kept at namespace scope because the drop lambda captures nothing yet passes this array as the
// callback's path list.
const char* droppedPaths[] = {"/data/a.nc", "/data/b.nc"};

// One event of each kind as GLFW delivers it, with what the window logs for it
// (empty when it logs nothing), what the handlers record and what the sink says.
struct InputCase {
    std::string name;
    std::function<void(GLFWwindow*)> send;
    std::string windowLine;
    std::string recorded;
    std::string sinkLine;
};

// A function-local static built once on first call. Two tests rely on the key case being first and
// on the table's order.
const std::vector<InputCase>& inputCases()
{
    // The values are GLFW's numbers. The key case is GLFW_KEY_Q with scancode 24, a press (1) and
    // Shift (1), recorded as "key 81 24 1 1". The char case is code point 0xe9, logged as 233. The
    // cursor case has neither a window line nor a sink line, so nothing is expected from either.
    static const std::vector<InputCase> cases = {
        {"key", [](GLFWwindow* w) { fire(w, glfwSetKeyCallback, GLFW_KEY_Q, 24, GLFW_PRESS, GLFW_MOD_SHIFT); },
         "Key event 81 24 1 1", "key 81 24 1 1", "Key event not captured"},
        {"char", [](GLFWwindow* w) { fire(w, glfwSetCharModsCallback, 0xe9u, 0); }, "Char event 233", "char 233 0",
         "Char event not captured"},
        {"button",
         [](GLFWwindow* w) { fire(w, glfwSetMouseButtonCallback, GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0); },
         "Mouse button event 1 0 0", "button 1 0 0", "Mouse button event not captured"},
        {"cursor", [](GLFWwindow* w) { fire(w, glfwSetCursorPosCallback, 10.5, 20.25); }, "", "cursor 10.5 20.25",
         ""},
        {"scroll", [](GLFWwindow* w) { fire(w, glfwSetScrollCallback, 0.0, -1.0); }, "", "scroll 0 -1",
         "Mouse wheel event not captured"},
        {"drop", [](GLFWwindow* w) { fire(w, glfwSetDropCallback, 2, droppedPaths); }, "",
         "drop 2 /data/a.nc /data/b.nc", "Drop event not captured"},
        {"resize", [](GLFWwindow* w) { fire(w, glfwSetFramebufferSizeCallback, 640, 480); },
         "Window resize event 640 480", "resize 640 480", "Resize event not captured"},
        {"focus", [](GLFWwindow* w) { fire(w, glfwSetWindowFocusCallback, GLFW_TRUE); }, "", "focus 1",
         "Focus event not captured"},
        {"iconify", [](GLFWwindow* w) { fire(w, glfwSetWindowIconifyCallback, GLFW_TRUE); }, "", "iconify 1",
         "Iconify event not captured"},
    };
    return cases;
}

// The messages one source logged, in order.
std::vector<std::string> messagesOf(const TestSupport::LogCapture& log, const std::string& source)
{
    // Keeps only exact source matches, in logged order.
    std::vector<std::string> messages;
    for (const auto& line : log.lines())
        if (line.source == source)
            messages.push_back(line.message);
    return messages;
}

std::vector<std::string> expectedSink(const InputCase& input)
{
    // An empty sinkLine means the sink must log nothing for that event, as with cursor.
    if (input.sinkLine.empty())
        return {};
    return {input.sinkLine};
}

} // namespace

class InputChainTest : public WindowTest {
protected:
    // Set in the constructor, which gtest runs before SetUp.
    InputChainTest() { visible = false; }

    // Added last wherever it is used, so it only ever sees what every handler before it passed on.
    SinkEventHandler sink;
};

TEST_F(InputChainTest, AnEventNobodyTakesRunsDownTheWholeChainToTheSink)
{
    RecordingHandler first;
    RecordingHandler second;
    window.addEventHandler(&first);
    window.addEventHandler(&second);
    window.addEventHandler(&sink);

    for (const InputCase& input : inputCases()) {
        SCOPED_TRACE(input.name);
        // Cleared for each case, so each comparison covers only this one event.
        first.seen.clear();
        second.seen.clear();
        log.clear();

        input.send(handle());

        // Both handlers pass the event on, so each records the same single line.
        EXPECT_EQ(first.seen, std::vector<std::string>{input.recorded});
        EXPECT_EQ(second.seen, std::vector<std::string>{input.recorded});
        EXPECT_EQ(messagesOf(log, "Sink event handler"), expectedSink(input));
        std::vector<std::string> windowLines = messagesOf(log, "WindowGLFW");
        if (input.windowLine.empty()) {
            EXPECT_TRUE(windowLines.empty());
            // Without a window line there is no ordering to check.
            continue;
        }
        EXPECT_EQ(windowLines, std::vector<std::string>{input.windowLine});
        // The window reports the event before any handler sees it.
        auto lines = log.lines();
        ASSERT_FALSE(lines.empty());
        // The window's debug line comes first and the sink's warn line comes last. Every case that
        // has a window line also has a sink line.
        EXPECT_EQ(lines.front().message, input.windowLine);
        EXPECT_EQ(lines.front().level, "debug");
        EXPECT_EQ(lines.back().level, "warn");
    }
}

TEST_F(InputChainTest, TheFirstHandlerThatTakesAnEventEndsTheChain)
{
    RecordingHandler passes;
    // This handler takes every event, so the chain stops here each time.
    RecordingHandler takes(true);
    RecordingHandler after;
    window.addEventHandler(&passes);
    window.addEventHandler(&takes);
    window.addEventHandler(&after);
    window.addEventHandler(&sink);

    std::vector<std::string> sent;
    for (const InputCase& input : inputCases()) {
        input.send(handle());
        // Accumulates every recorded line in table order to compare with the whole history.
        sent.push_back(input.recorded);
    }

    EXPECT_EQ(passes.seen, sent);
    EXPECT_EQ(takes.seen, sent);
    // Nothing past the taking handler, the sink included, saw anything.
    EXPECT_TRUE(after.seen.empty());
    EXPECT_TRUE(messagesOf(log, "Sink event handler").empty());
}

// Only keys are overridden, to pass them on: every other kind of event stops
// at the handler's defaults.
class KeysOnlyHandler : public EventHandler {
public:
    bool onKey(int, int, int, int) override { return false; }
};

TEST_F(InputChainTest, AHandlerTakesEveryKindOfEventItDoesNotOverride)
{
    KeysOnlyHandler keysOnly;
    RecordingHandler after;
    window.addEventHandler(&keysOnly);
    window.addEventHandler(&after);
    window.addEventHandler(&sink);

    for (const InputCase& input : inputCases())
        input.send(handle());

    // Only the first case, the key, got past keysOnly.
    EXPECT_EQ(after.seen, std::vector<std::string>{inputCases().front().recorded});
    // The sink was reached only by the key.
    EXPECT_EQ(messagesOf(log, "Sink event handler"), std::vector<std::string>{"Key event not captured"});
}

TEST_F(InputChainTest, EscapeTheModifiersAndReleasesAreNoWarning)
{
    window.addEventHandler(&sink);
    struct Case {
        const char* keysym;
        const char* pressLevel;
    };
    const Case cases[] = {{"Escape", "debug"},    {"Shift_L", "debug"}, {"Control_L", "debug"},
                          {"Control_R", "debug"}, {"Alt_L", "debug"},   {"F5", "warn"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        log.clear();
        // Real X events, queued until frame() polls them below.
        XEvents::sendKeysym(handle(), c.keysym, true);
        XEvents::sendKeysym(handle(), c.keysym, false);
        window.frame();
        std::vector<std::string> levels;
        for (const auto& line : log.lines()) {
            if (line.source != "Sink event handler")
                continue;
            EXPECT_EQ(line.message, "Key event not captured");
            levels.push_back(line.level);
        }
        // Exactly two sink lines per key. Escape and the modifiers are pressed at debug, F5 is
        // pressed at warn, and releases are always at debug.
        EXPECT_EQ(levels, (std::vector<std::string>{c.pressLevel, "debug"})) << "the press, then the release";
    }
}

TEST_F(InputChainTest, AHandlerAddedTwiceIsOfferedTheEventTwice)
{
    RecordingHandler twice;
    window.addEventHandler(&twice);
    window.addEventHandler(&twice);
    // Null is refused, while the same handler added twice stays in the list twice.
    EXPECT_FALSE(window.addEventHandler(nullptr));

    fire(handle(), glfwSetScrollCallback, 1.0, 2.0);

    // Both entries are offered the event in turn, and neither takes it.
    EXPECT_EQ(twice.seen, (std::vector<std::string>{"scroll 1 2", "scroll 1 2"}));
}

// Control with the key of scancode 38 closes the window whatever the action,
// and the handlers still get the key.
TEST_F(InputChainTest, ControlWithScancode38ClosesTheWindow)
{
    struct CloseCase {
        int scancode;
        int action;
        int mods;
        bool closes;
    };
    // Control closes the window whatever the action or extra modifiers. Scancode 38 without
    // Control, or scancode 39 with it, does not close it.
    const CloseCase cases[] = {
        {38, GLFW_PRESS, GLFW_MOD_CONTROL, true},
        {38, GLFW_RELEASE, GLFW_MOD_CONTROL, true},
        {38, GLFW_REPEAT, GLFW_MOD_CONTROL | GLFW_MOD_SHIFT, true},
        {38, GLFW_PRESS, 0, false},
        {38, GLFW_PRESS, GLFW_MOD_ALT | GLFW_MOD_SHIFT, false},
        {39, GLFW_PRESS, GLFW_MOD_CONTROL, false},
    };
    RecordingHandler handler;
    window.addEventHandler(&handler);

    for (const CloseCase& key : cases) {
        SCOPED_TRACE(testing::Message() << key.scancode << " " << key.action << " " << key.mods);
        // The close flag is reset each case so that one case's close cannot carry into the next.
        glfwSetWindowShouldClose(handle(), GLFW_FALSE);
        handler.seen.clear();

        fire(handle(), glfwSetKeyCallback, GLFW_KEY_A, key.scancode, key.action, key.mods);

        EXPECT_EQ(glfwWindowShouldClose(handle()) == GLFW_TRUE, key.closes);
        // Closing or not, the handler gets the key exactly once.
        EXPECT_EQ(handler.seen.size(), 1u);
    }
}

// A handler editing typed text keeps the shortcut's key for itself.
TEST_F(InputChainTest, ControlWithScancode38LeavesTextBeingEditedAlone)
{
    struct EditingHandler : RecordingHandler {
        bool editing = true;
        // A handler reporting true here is what keeps scancode 38 with Control from closing the
        // window.
        bool editsText() override { return editing; }
    } editor;
    RecordingHandler after;
    // Added ahead of the editor, and it still receives the key while the window stays open.
    window.addEventHandler(&after);
    window.addEventHandler(&editor);

    fire(handle(), glfwSetKeyCallback, GLFW_KEY_A, 38, GLFW_PRESS, GLFW_MOD_CONTROL);
    EXPECT_FALSE(glfwWindowShouldClose(handle()));
    EXPECT_EQ(after.seen.size(), 1u);

    // Once no handler edits text, the same key closes the window.
    editor.editing = false;
    fire(handle(), glfwSetKeyCallback, GLFW_KEY_A, 38, GLFW_PRESS, GLFW_MOD_CONTROL);
    EXPECT_TRUE(glfwWindowShouldClose(handle()));
}

TEST_F(InputChainTest, AClosedWindowEndsTheLoopWithoutDrawingOrPolling)
{
    std::vector<std::string> journal;
    RecordingRenderer renderer("globe", journal);
    RecordingHandler handler;
    window.addRenderer(&renderer);
    window.addEventHandler(&handler);
    // Closes the window. The handler's record of this key is then cleared.
    fire(handle(), glfwSetKeyCallback, GLFW_KEY_A, 38, GLFW_PRESS, GLFW_MOD_CONTROL);
    handler.seen.clear();

    // A real button press, queued until a frame polls.
    XEvents::sendButton(handle(), 1, true);
    // The window is closed, so frame returns false without drawing or polling, twice in a row.
    EXPECT_FALSE(window.frame());
    EXPECT_FALSE(window.frame());
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(handler.seen.empty());

    // The press was waiting all along: the next open frame delivers it.
    glfwSetWindowShouldClose(handle(), GLFW_FALSE);
    EXPECT_TRUE(window.frame());
    EXPECT_EQ(journal.size(), 1u);
    EXPECT_EQ(handler.seen, std::vector<std::string>{"button 0 1 0"});
}

TEST_F(InputChainTest, ControlAFromTheKeyboardEndsTheFrameLoop)
{
    RecordingHandler handler;
    window.addEventHandler(&handler);
    window.addEventHandler(&sink);

    // A real key event with scancode 38 and Control. Its record below shows action 1 and modifiers
    // 2, which is GLFW_MOD_CONTROL.
    XEvents::sendKey(handle(), 38, true, true);
    // The frame drew before its poll delivered the key; the next one stops.
    EXPECT_TRUE(window.frame());
    EXPECT_FALSE(window.frame());

    // The key's code depends on the keyboard layout, its scancode does not.
    EXPECT_THAT(handler.seen, testing::ElementsAre(testing::MatchesRegex("key [0-9]+ 38 1 2")));
    // The handler passed the key, so the sink logged it once.
    EXPECT_EQ(log.count("Key event not captured"), 1u);
}

TEST_F(InputChainTest, TheSinkReportsEachPressAndReleaseOfAButtonNobodyTook)
{
    window.addEventHandler(&sink);

    // Both events are queued, and the single frame below polls them together.
    XEvents::sendButton(handle(), 1, true);
    XEvents::sendButton(handle(), 1, false);
    EXPECT_TRUE(window.frame());

    // One sink line for the press and one for the release.
    EXPECT_EQ(log.count("Mouse button event not captured"), 2u);
    // The window logs each at debug: button 0 with action 1, then with action 0.
    EXPECT_TRUE(log.contains("Mouse button event 0 1 0", "debug"));
    EXPECT_TRUE(log.contains("Mouse button event 0 0 0", "debug"));
}
