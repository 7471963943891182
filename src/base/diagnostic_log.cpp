/*
 * Appends timed lines to a file chosen from the environment at the first call. Both functions
 * share one DiagnosticFile, whose mutex keeps lines from different threads apart.
 */
#include "base/diagnostic_log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>  // std::chrono without <chrono>

namespace kestrel {

namespace {

struct DiagnosticFile {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    DiagnosticFile() {
        const char* name = std::getenv("KESTREL_DIAGNOSTICS");
        if (name && *name) file = std::fopen(name, "ab");
    }
    ~DiagnosticFile() {
        if (file) std::fclose(file);
    }
};

DiagnosticFile& Instance() {
    // Built once even if threads arrive together; later changes to the variable have no effect.
    static DiagnosticFile instance;
    return instance;
}

}  // namespace

bool DiagnosticsOn() { return Instance().file != nullptr; }

void Diagnostic(const std::string& text) {
    DiagnosticFile& d = Instance();
    // Needs no lock, because file is set only in the constructor.
    if (!d.file) return;
    try {
        std::lock_guard<std::mutex> lock(d.mutex);
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - d.start)
                                 .count();
        std::fprintf(d.file, "%lld %s\r\n", ms, text.c_str());
        // Flushed per line, so lines already written survive a crash of the process.
        std::fflush(d.file);
    } catch (...) {
        // A diagnostic line is never worth a failure.
    }
}

}  // namespace kestrel
