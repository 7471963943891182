// The XMLTV project's own tools (Debian's xmltv-util, which scripts/setup installs) and the
// pieces of an XMLTV document, for the end-to-end tests.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace kestrel::testing {

struct Shell {
    int exitCode = -1;
    std::string out;  // standard output and error
};

// Runs a shell command line, with its standard error in `out` too unless the command sends it
// elsewhere; the XMLTV DTD comes from the installed supplement, not from the net.
inline Shell RunShell(const std::string& command, bool withErrors = true) {
    const std::string cmd =
        "XMLTV_SUPPLEMENT=/usr/share/xmltv " + command + (withErrors ? " 2>&1" : "");
    Shell r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline bool XmltvToolsInstalled() {
    return RunShell("command -v tv_validate_file tv_validate_grabber tv_sort tv_cat").exitCode == 0;
}

// The elements named `tag` ("channel", "programme"), each whole, sorted.
inline std::vector<std::string> Elements(const std::string& doc, const std::string& tag) {
    std::vector<std::string> out;
    const std::string open = "<" + tag + " ", close = "</" + tag + ">";
    for (size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at + 1)) {
        const size_t end = doc.find(close, at);
        if (end == std::string::npos) break;
        out.push_back(doc.substr(at, end + close.size() - at));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The value of attribute `name` in an element's start tag.
inline std::string Attribute(const std::string& element, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const size_t at = element.find(key);
    if (at == std::string::npos || at > element.find('>')) return {};
    const size_t from = at + key.size();
    return element.substr(from, element.find('"', from) - from);
}

// The text of the first child element `tag`.
inline std::string Child(const std::string& element, const std::string& tag) {
    const size_t at = element.find("<" + tag);
    if (at == std::string::npos) return {};
    const size_t from = element.find('>', at) + 1;
    return element.substr(from, element.find("</" + tag + ">", from) - from);
}

}  // namespace kestrel::testing
