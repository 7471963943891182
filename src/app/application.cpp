/*
 * Keeps one process-wide application object; without a hook, handleException drops the exception.
 */
#include "app/application.h"

namespace kestrel {

Application& Application::instance() {
    static Application app;
    return app;
}

void Application::handleException(const std::exception& e) {
    if (hook_) hook_(e);
}

}  // namespace kestrel
