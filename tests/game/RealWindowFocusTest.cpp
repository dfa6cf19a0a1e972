// The village in a real window on a real X server (Xvfb with the openbox
// window manager): moving the focus to another window or minimising the
// game's window opens the pause menu and stops the mission clock; the
// player resumes with a real mouse click on RESUME, the click that brings the
// window back included. Skips, saying why, only
// when no X server can be started here.

#include "MenuRoadTest.h"

#include "Levels/LevelPauseMenu.h"
#include "Levels/Parking/ParkingManager.h"
#include "MissionsManagement.h"

#include "platform/render/Screen.h"
#include "platform/time/Time.h"
#include "platform/ui/RectTransform.h"
#include "platform/window/Window.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using MM = MissionsManagement;

namespace {

bool OnPath(const std::string& program) {
    const std::string check = "command -v " + program + " >/dev/null 2>&1";
    return std::system(check.c_str()) == 0;
}

// A child process of this test, ended (by its own id) when the handle goes.
class Child {
public:
    // keepFd >= 0 keeps the test's output; otherwise stderr goes to errorPath
    // (or nowhere), so a child that dies can say why.
    explicit Child(std::vector<std::string> argv, int keepFd = -1, const std::string& errorPath = "") {
        m_pid = fork();
        if (m_pid != 0) return;
        if (keepFd < 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen(errorPath.empty() ? "/dev/null" : errorPath.c_str(), "w", stderr);
        }
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    void stop() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        for (int i = 0; i < 100 && waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (waitpid(m_pid, nullptr, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    bool running() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid = -1;
};

// Output of a shell command, trimmed; empty when it failed.
std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        if (pclose(p) != 0) return "";
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

class RealWindowFocusTest : public game_test::MenuRoadTest {
protected:
    void SetUp() override {
        MenuRoadTest::SetUp();
        for (const char* program : {"Xvfb", "openbox", "xdotool", "xmessage", "xprop"})
            if (!OnPath(program)) {
                m_skip = std::string("no X server can be started here: ") + program +
                         " is missing (tools/setup.sh installs it)";
                return;
            }
        // Xvfb picks a free display itself and writes its number to the pipe.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        m_server = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x720x24",
                                     "-nolisten", "tcp"},
            fds[1]);
        close(fds[1]);
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        while (poll(&wait, 1, 10000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            m_skip = "no X server can be started here: Xvfb did not report a display within 10 s";
            return;
        }
        m_display = ":" + number;
        setenv("DISPLAY", m_display.c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        // A loaded machine can take a while to start the window manager, and
        // one that died early is started again rather than waited for.
        const std::string errorPath = "/tmp/realwindow-openbox-" + std::to_string(getpid()) + ".log";
        int starts = 0;
        const bool up = WaitFor(
            [&] {
                if (!m_windowManager || !m_windowManager->running()) {
                    if (starts == 3) return false;
                    ++starts;
                    m_windowManager = std::make_unique<Child>(
                        std::vector<std::string>{"openbox", "--sm-disable"}, -1, errorPath);
                }
                return Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
            },
            30.0);
        const std::string errors = up ? "" : Shell("tail -c 2000 " + errorPath);
        std::remove(errorPath.c_str());
        ASSERT_TRUE(up) << "openbox did not come up on " << m_display << " after " << starts
                        << " start(s); it said: " << errors;
    }
    void TearDown() override {
        m_window.reset();
        m_other.reset();
        m_windowManager.reset();
        m_server.reset();
        unsetenv("DISPLAY");
        Time::setTimeScale(1.0f);
        MenuRoadTest::TearDown();
    }

    // Polls (pumping the window's events and running frames when there is one)
    // until done holds or the real time runs out.
    template <class F>
    bool WaitFor(F done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (m_window) {
                m_window->pollEvents(*runtime);
                runtime->tick(kFrame);
            }
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    // A real click at the centre of a button, in window coordinates (y down).
    void Click(Object* button) {
        const Rect r = button->getComponent<ui::RectTransform>()->worldRect();
        const int x = static_cast<int>(r.x + r.width / 2);
        const int y = m_window->height() - static_cast<int>(r.y + r.height / 2);
        Shell("xdotool mousemove --window " + m_windowId + " " + std::to_string(x) + " " + std::to_string(y) +
            " click 1");
    }

    std::string m_skip;
    std::string m_display;
    std::string m_windowId;
    std::unique_ptr<Child> m_server;
    std::unique_ptr<Child> m_windowManager;
    std::unique_ptr<Child> m_other;
    std::unique_ptr<Window> m_window;
};

TEST_F(RealWindowFocusTest, FocusElsewhereOrMinimisedPausesTheMissionUntilResumed) {
    if (!m_skip.empty()) GTEST_SKIP() << m_skip;
    ASSERT_TRUE(LoadVillage(true, MM::MissionMode::Parking));
    auto* menu = runtime->findFirstOfType<LevelPauseMenu>();
    auto* parking = runtime->findFirstOfType<ParkingManager>();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(parking, nullptr);

    WindowSettings settings;
    settings.title = "VillageFocusTest";
    settings.width = 640;
    settings.height = 360;
    settings.vsync = false;
    m_window = Window::open(settings);
    ASSERT_NE(m_window, nullptr) << "an X server runs on " << m_display << " but no window opened";
    ASSERT_TRUE(WaitFor([&] { return !(m_windowId = Shell("xdotool search --name '^VillageFocusTest$'")).empty(); }, 10));
    Shell("xdotool windowactivate --sync " + m_windowId);
    ASSERT_TRUE(WaitFor([&] { return Shell("xdotool getactivewindow") == m_windowId; }, 10));
    WaitFor([] { return false; }, 0.3);
    ASSERT_FALSE(menu->IsOpen());
    const float clockBefore = parking->ElapsedTime();
    EXPECT_GT(clockBefore, 0.0f) << "the mission clock runs while the window has the focus";

    // Another window takes the focus: the menu opens and the clock stops.
    m_other = std::make_unique<Child>(std::vector<std::string>{"xmessage", "-geometry", "+700+400", "elsewhere"});
    ASSERT_TRUE(WaitFor([&] { return menu->IsOpen(); }, 10)) << "focus moved, the pause menu did not open";
    EXPECT_EQ(Time::timeScale(), 0.0f);
    const float clockPaused = parking->ElapsedTime();
    WaitFor([] { return false; }, 1.0);
    EXPECT_EQ(parking->ElapsedTime(), clockPaused);

    // Back to the game: still paused until RESUME is clicked with the mouse.
    m_other.reset();
    Shell("xdotool windowactivate --sync " + m_windowId);
    WaitFor([&] { return Shell("xdotool getactivewindow") == m_windowId; }, 10);
    WaitFor([] { return false; }, 0.3);
    EXPECT_TRUE(menu->IsOpen());
    Object* resume = menu->pausePanel->find("ResumeButton");
    ASSERT_NE(resume, nullptr);
    Click(resume);
    ASSERT_TRUE(WaitFor([&] { return !menu->IsOpen(); }, 5)) << "the click on RESUME did not resume";
    EXPECT_EQ(Time::timeScale(), 1.0f);
    WaitFor([] { return false; }, 0.3);
    EXPECT_GT(parking->ElapsedTime(), clockPaused);

    // Focus elsewhere again; this time the one click on RESUME both brings the window back and resumes.
    m_other = std::make_unique<Child>(std::vector<std::string>{"xmessage", "-geometry", "+0+0", "elsewhere"});
    ASSERT_TRUE(WaitFor([&] { return menu->IsOpen(); }, 10)) << "focus moved, the pause menu did not open";
    WaitFor([] { return false; }, 0.3);
    Click(resume);
    EXPECT_TRUE(WaitFor([&] { return !menu->IsOpen(); }, 5)) << "the click that focused the window was dropped";
    m_other.reset();

    // Minimised: paused again.
    Shell("xdotool windowminimize --sync " + m_windowId);
    ASSERT_TRUE(WaitFor([&] { return menu->IsOpen(); }, 10)) << "minimised, the pause menu did not open";
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

} // namespace
