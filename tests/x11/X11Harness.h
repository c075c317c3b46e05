#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/x11/X11Desktop.h"
#include "tests/DesktopHarness.h"

// The desktop of a real X server, with windows of the test's own. The windows belong to a
// connection of their own, as another application's do, and paint on Expose only.
class TX11Harness : public TDesktopHarness {
public:
    // The private X server the tests draw on, never the user's own display: tools/x11-session.sh
    // names it in WALKER_TEST_DISPLAY. Throws when it is not set.
    static std::string TestDisplay();

    explicit TX11Harness(const std::string& displayName = TestDisplay());
    ~TX11Harness() override;

    TX11Desktop& Surface() override;
    void AddWindow(const TRect& bounds, TPaint paint) override;
    void MoveWindow(size_t window, TPoint to) override;
    void RemoveWindow(size_t window) override;
    void SetWindowPaint(size_t window, TPaint paint, const TRect& area) override;
    void SetCursorPos(TPoint p) override;
    void ProcessMessages() override;
    int PaintCount(size_t window) override;
    std::vector<TRect> PendingRepaint(size_t window) override;

    // What the server shows of the i-th window in r (its own coordinates), read through the window.
    TPixelBuffer WindowPixels(size_t window, const TRect& r);

private:
    struct TImpl;
    bool HandleEvents();
    std::unique_ptr<TImpl> impl_;
};

// An X server of a test's own, for what the shared test server does not show: Xvfb with one screen of
// 1024x768x24 and the given options, ended with the object.
class TPrivateXServer {
public:
    // Throws when it does not come up within 10 s.
    explicit TPrivateXServer(const std::vector<std::string>& options);
    ~TPrivateXServer();
    TPrivateXServer(const TPrivateXServer&) = delete;
    TPrivateXServer& operator=(const TPrivateXServer&) = delete;

    // The server's display number.
    int Number() const { return number_; }

private:
    pid_t pid_ = -1;
    int number_ = -1;
};

// This process's environment with DISPLAY naming display, for a program run on it.
std::vector<std::string> EnvironmentOn(const std::string& display);
// Strings as execve and posix_spawn take them, ended by a null; they point into strings.
std::vector<char*> SpawnStrings(std::vector<std::string>& strings);

// Runs xrandr with args on the display, as a user changes the screen's size or monitors; throws when
// it fails.
void RunXrandr(const std::string& display, const std::vector<std::string>& args);
