#include <windows.h>

#include <exception>

#include "base/error.h"
#include "platform/win32/win32_services.h"

namespace kestrel::platform {

namespace {

// Under Wine one look at the queue is a round trip to the server (about 60 us), and pump() runs
// after every token; so it looks at most this often.
constexpr uint64_t kPumpIntervalMs = 5;

constexpr UINT kInvokeMessage = WM_APP + 1;
constexpr wchar_t kInvokeClass[] = L"KestrelInvokeWindow";

struct Invocation {
    const std::function<void()>* fn;
    std::exception_ptr error;
};

LRESULT CALLBACK InvokeWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != kInvokeMessage) return DefWindowProcW(hwnd, msg, wParam, lParam);
    auto* call = reinterpret_cast<Invocation*>(lParam);
    try {
        (*call->fn)();
    } catch (...) {
        call->error = std::current_exception();  // raised again in the calling thread
    }
    return 0;
}

HWND CreateInvokeWindow() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = InvokeWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kInvokeClass;
    RegisterClassExW(&wc);  // fails harmlessly when already registered
    HWND hwnd = CreateWindowExW(0, kInvokeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                instance, nullptr);
    if (!hwnd) throw KestrelError("メッセージ用ウィンドウを作成できません (CreateWindowExW)");
    return hwnd;
}

}  // namespace

void DispatchQueuedMessage(const MSG& msg) {
    if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.hwnd) {
        HWND root = GetAncestor(msg.hwnd, GA_ROOT);
        if (root && SendMessageW(root, kKeyPreviewMessage, msg.wParam, msg.lParam) != 0) return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

Win32Dispatcher::Win32Dispatcher()
    : uiThread_(GetCurrentThreadId()), invokeWindow_(CreateInvokeWindow()) {}

Win32Dispatcher::~Win32Dispatcher() {
    if (invokeWindow_) DestroyWindow(invokeWindow_);
}

void Win32Dispatcher::handlePending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The outer message loop ends the program; leave the message for it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            quitPending_ = true;
            break;
        }
        DispatchQueuedMessage(msg);
    }
    lastPumpMs_ = GetTickCount64();
}

void Win32Dispatcher::pump() {
    if (GetTickCount64() - lastPumpMs_ < kPumpIntervalMs) return;
    handlePending();
}

void Win32Dispatcher::waitUntil(uint64_t deadlineTickMs) {
    const uint64_t now = GetTickCount64();
    if (now < deadlineTickMs) {
        const uint64_t left = deadlineTickMs - now;
        const DWORD timeout = left >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(left);
        // A pending WM_QUIT keeps the queue signalled; then only the workers' calls wake us.
        const DWORD wakeMask = quitPending_ ? QS_SENDMESSAGE : QS_ALLINPUT;
        MsgWaitForMultipleObjectsEx(0, nullptr, timeout, wakeMask, MWMO_INPUTAVAILABLE);
    }
    handlePending();
}

void Win32Dispatcher::invokeAndWait(const std::function<void()>& fn) {
    if (GetCurrentThreadId() == uiThread_) {
        fn();
        return;
    }
    Invocation call{&fn, nullptr};
    SendMessageW(invokeWindow_, kInvokeMessage, 0, reinterpret_cast<LPARAM>(&call));
    if (call.error) std::rethrow_exception(call.error);
}

}  // namespace kestrel::platform
