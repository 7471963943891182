/*
 * Runs the dispatcher on the test's own thread, which plays the UI thread, while workers hand it
 * calls and windows receive posted messages. Waits and pumps must run those calls and messages,
 * and idle waits are measured in CPU time as well as elapsed time to show that they sleep. Loops
 * that wait for a worker have a ten-second deadline, and the worker is joined before its results
 * are checked.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/win32/win32_services.h"

namespace kestrel::platform {
namespace {

constexpr UINT kTestMessage = WM_APP + 7;

// A window that counts what reaches it, and answers the key preview as told.
struct Recorder {
    HWND hwnd = nullptr;
    int testMessages = 0;
    int keyDowns = 0;
    LRESULT previewAnswer = 0;
    int previews = 0;

    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        // The pointer is stored only after CreateWindowExW returns, so messages sent during
        // creation find null here and go uncounted.
        auto* self = reinterpret_cast<Recorder*>(GetWindowLongPtrW(h, GWLP_USERDATA));
        if (self) {
            if (msg == kTestMessage) ++self->testMessages;
            if (msg == WM_KEYDOWN) ++self->keyDowns;
            if (msg == kKeyPreviewMessage) {
                ++self->previews;
                return self->previewAnswer;
            }
        }
        return DefWindowProcW(h, msg, w, l);
    }

    // By default this is a message-only window, which receives posted messages without appearing
    // on the screen.
    explicit Recorder(HWND parent = HWND_MESSAGE, DWORD style = 0) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KestrelTestRecorder";
        // For a second Recorder this fails because the class exists already, which does no harm:
        // the window is then made from the class registered first, with the same Proc.
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, wc.lpszClassName, L"", style, 0, 0, 10, 10, parent, nullptr,
                               wc.hInstance, nullptr);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Recorder() { DestroyWindow(hwnd); }
};

// CPU time of the calling thread in milliseconds: a wait that spins shows up here.
uint64_t ThreadCpuMs() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& t) {
        // A FILETIME counts units of 100 ns, and 10000 of them make a millisecond.
        return ((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
    };
    return ms(kernel) + ms(user);
}

TEST(Win32Dispatcher, AWorkerCallRunsOnTheUiThreadWhileItWaits) {
    Win32Dispatcher ui;
    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<DWORD> ranOn{0};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        ui.invokeAndWait([&] { ranOn = GetCurrentThreadId(); });
        returned = true;
    });
    const uint64_t deadline = GetTickCount64() + 10000;
    while (!ranOn && GetTickCount64() < deadline) ui.waitUntil(deadline);
    worker.join();  // its call returns once the UI thread has run it
    EXPECT_EQ(ranOn, uiThread);
    EXPECT_TRUE(returned);
}

TEST(Win32Dispatcher, AWorkerCallRunsInThePump) {
    Win32Dispatcher ui;
    std::atomic<bool> ran{false};
    std::thread worker([&] { ui.invokeAndWait([&] { ran = true; }); });
    const uint64_t deadline = GetTickCount64() + 10000;
    while (!ran && GetTickCount64() < deadline) {
        ui.pump();
        // Gives the worker time to queue its call and keeps this loop from spinning between pumps.
        Sleep(1);
    }
    worker.join();
    EXPECT_TRUE(ran);
}

TEST(Win32Dispatcher, AnExceptionOfTheCallReachesTheCaller) {
    Win32Dispatcher ui;
    std::string workerSaw;
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        // Caught on the worker itself, since an exception that leaves a thread's function ends the
        // program.
        try {
            ui.invokeAndWait([&] {
                ran = true;
                throw std::runtime_error("page failed");
            });
        } catch (const std::runtime_error& e) {
            workerSaw = e.what();
        }
    });
    const uint64_t deadline = GetTickCount64() + 10000;
    while (!ran && GetTickCount64() < deadline) ui.waitUntil(deadline);
    // `workerSaw` is a plain string written by the worker, so it may be read only after the join.
    worker.join();
    EXPECT_EQ(workerSaw, "page failed");

    // On the UI thread the call is direct.
    bool direct = false;
    // No other thread is pumping here, so a call that was queued and waited for would block
    // forever.
    ui.invokeAndWait([&] { direct = true; });
    EXPECT_TRUE(direct);
    EXPECT_THROW(ui.invokeAndWait([] { throw std::runtime_error("x"); }), std::runtime_error);
}

TEST(Win32Dispatcher, AWaitWithNothingToDoEndsAtItsDeadlineWithoutSpinning) {
    Win32Dispatcher ui;
    ui.waitUntil(GetTickCount64());  // take what the test framework left in the queue
    const uint64_t cpuBefore = ThreadCpuMs();
    const uint64_t start = GetTickCount64();
    ui.waitUntil(start + 400);
    const uint64_t elapsed = GetTickCount64() - start;
    // The lower bound sits below 400 because the tick count advances in steps of 10 to 16 ms. The
    // upper one leaves room for a busy machine.
    EXPECT_GE(elapsed, 350u);
    EXPECT_LT(elapsed, 5000u);
    EXPECT_LT(ThreadCpuMs() - cpuBefore, 100u);
}

TEST(Win32Dispatcher, AWaitEndsWhenAMessageArrivesAndHandlesIt) {
    Win32Dispatcher ui;
    Recorder window;
    std::thread poster([&] {
        // The pause lets the wait begin first, so that the message has to wake it.
        Sleep(50);
        PostMessageW(window.hwnd, kTestMessage, 0, 0);
    });
    const uint64_t start = GetTickCount64();
    // The deadline is 20 seconds away, so returning within 10 shows that the message ended the
    // wait.
    ui.waitUntil(start + 20000);
    const uint64_t elapsed = GetTickCount64() - start;
    poster.join();
    EXPECT_LT(elapsed, 10000u);
    EXPECT_EQ(window.testMessages, 1);
}

// A nested pump must not eat the WM_QUIT that ends the program's own loop, nor spin on it.
TEST(Win32Dispatcher, TheQuitMessageIsLeftForTheOuterLoop) {
    Win32Dispatcher ui;
    Recorder window;
    PostQuitMessage(3);
    // Both ways of handling messages meet the quit message before the timed wait, and neither may
    // use it up.
    ui.waitUntil(GetTickCount64());
    ui.pump();
    const uint64_t cpuBefore = ThreadCpuMs();
    const uint64_t start = GetTickCount64();
    ui.waitUntil(start + 300);
    // A quit message left in the queue must not end the wait early either, so the time is checked
    // along with the CPU use.
    EXPECT_GE(GetTickCount64() - start, 250u);
    EXPECT_LT(ThreadCpuMs() - cpuBefore, 100u);

    // Calls from workers are still answered meanwhile.
    std::atomic<bool> ran{false};
    std::thread worker([&] { ui.invokeAndWait([&] { ran = true; }); });
    const uint64_t deadline = GetTickCount64() + 10000;
    while (!ran && GetTickCount64() < deadline) ui.waitUntil(deadline);
    worker.join();
    EXPECT_TRUE(ran);

    MSG msg;
    // The quit message must still be there, with the exit code 3 given to PostQuitMessage in its
    // wParam.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST(Win32Dispatcher, KeysAreOfferedToTheTopLevelWindowFirst) {
    Win32Dispatcher ui;
    Recorder top(nullptr, WS_OVERLAPPEDWINDOW);
    Recorder child(top.hwnd, WS_CHILD | WS_VISIBLE);
    // Answer 0 means the top-level window did not use the key, which then reaches the child.
    // Answer 1 means it did, and the child sees no key at all.
    for (LRESULT answer : {0, 1}) {
        SCOPED_TRACE(answer);
        top.previewAnswer = answer;
        top.previews = child.previews = child.keyDowns = 0;
        PostMessageW(child.hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
        // The posted key ends the wait, so the five seconds pass only if it is not handled.
        ui.waitUntil(GetTickCount64() + 5000);
        EXPECT_EQ(top.previews, 1);
        EXPECT_EQ(child.previews, 0);
        EXPECT_EQ(child.keyDowns, answer ? 0 : 1) << "a used key is not dispatched";
    }
}

}  // namespace
}  // namespace kestrel::platform
