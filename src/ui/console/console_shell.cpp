#include "ui/console/console_shell.h"

#include <condition_variable>  // not <chrono>: its "µs" has no code page 932 form
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/application.h"
#include "app/form_dll.h"
#include "base/error.h"
#include "platform/posix/posix_services.h"
#include "platform/services.h"
#include "platform/version_info.h"
#include "ui/console/console_view.h"
#include "ui/console/press_script.h"

namespace kestrel {

namespace {

// Hands functions to the UI thread's queue after a delay, each from a thread of its own; the ones
// still waiting are dropped when this goes.
class DelayedPosts {
  public:
    DelayedPosts() = default;
    DelayedPosts(const DelayedPosts&) = delete;
    DelayedPosts& operator=(const DelayedPosts&) = delete;
    ~DelayedPosts() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    void post(uint64_t delayMs, std::function<void()> fn) {
        if (delayMs == 0) {
            platform::NativeDispatcher().post(std::move(fn));
            return;
        }
        threads_.emplace_back([this, delayMs, fn = std::move(fn)] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (wake_.wait_for(lock, std::chrono::milliseconds(delayMs),
                               [this] { return stopping_; })) {
                return;
            }
            lock.unlock();
            platform::NativeDispatcher().post(fn);
        });
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

void ConsoleShell::runAboutBox() {
    platform::TVersion v;
    platform::ReadVersionInfo(platform::Proc().programFileName(), v);
    std::printf("%s\n%s\n%s\n", SjisToUtf8(v.ProductName).c_str(),
                SjisToUtf8("バージョン " + v.FileVersion).c_str(),
                SjisToUtf8("作者 " + v.LegalCopyright).c_str());
}

void ConsoleShell::runProgressWindow() {
    std::vector<ScriptedPress> presses;
    if (const char* script = std::getenv("KESTREL_PRESSES")) {
        try {
            presses = ParsePressScript(script);
        } catch (const KestrelError& e) {
            std::fprintf(stderr, "kestrel: KESTREL_PRESSES: %s\n", e.what());
            return;  // a run the caller did not mean is not started
        }
    }
    ConsoleView view;
    TFormDLL form(view);
    DelayedPosts delayed;
    PressScript script(
        std::move(presses), form,
        [&delayed](uint64_t delayMs, std::function<void()> fn) {
            delayed.post(delayMs, std::move(fn));
        },
        stdout);
    view.onStatus = [&script](const std::string& text) { script.onStatus(text); };
    view.onDetail = [&script](const std::string& text) { script.onDetail(text); };

    form.FormCreate();
    script.start();
    try {
        form.FormActivate();
    } catch (const std::exception& e) {
        // As in the window's message handler: the hook logs it while the form still exists.
        Application::instance().handleException(e);
    }
    form.FormClose();
}

}  // namespace kestrel
