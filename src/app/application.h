// The application object: its title and the application-wide exception hook.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace kestrel {

class Application {
  public:
    using ExceptionHook = std::function<void(const std::exception&)>;

    static Application& instance();

    void setTitle(const std::string& title) { title_ = title; }
    const std::string& title() const { return title_; }
    void setExceptionHook(ExceptionHook hook) { hook_ = std::move(hook); }
    // Event handlers end here when an exception leaves them; no dialog is ever shown.
    void handleException(const std::exception& e);

  private:
    std::string title_;
    ExceptionHook hook_;
};

}  // namespace kestrel
