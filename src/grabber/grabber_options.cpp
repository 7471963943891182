#include "grabber/grabber_options.h"

#include <climits>

namespace kestrel {

const char* const kGrabberName = "tv_grab_jp_kestrel";

const char* const kGrabberUsage =
    "usage: tv_grab_jp_kestrel [--config-file FILE] [--days N] [--offset N] [--output FILE]\n"
    "                          [--quiet]\n"
    "       tv_grab_jp_kestrel --configure [--config-file FILE]\n"
    "       tv_grab_jp_kestrel --list-channels [--config-file FILE] [--output FILE] [--quiet]\n"
    "       tv_grab_jp_kestrel --description | --version | --capabilities |\n"
    "                          --preferredmethod | --help\n";

namespace {

int ParseCount(const std::string& option, const std::string& text, int lowest) {
    size_t used = 0;
    long long n = 0;
    try {
        n = std::stoll(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || n < lowest || n < -10000 || n > 10000) {
        throw GrabberUsageError(option + " needs a whole number" +
                                (lowest > INT_MIN ? " of at least " + std::to_string(lowest) : "") +
                                ", not '" + text + "'");
    }
    return static_cast<int>(n);
}

}  // namespace

GrabberOptions ParseGrabberOptions(const std::vector<std::string>& args) {
    GrabberOptions o;
    bool modeGiven = false;
    const auto mode = [&](GrabberOptions::Mode m, const std::string& name) {
        if (modeGiven && o.mode != m) throw GrabberUsageError(name + " goes with no other mode");
        o.mode = m;
        modeGiven = true;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        const size_t eq = name.find('=');
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        const auto takeValue = [&]() -> std::string {
            if (hasValue) return value;
            if (i + 1 >= args.size()) throw GrabberUsageError(name + " needs a value");
            return args[++i];
        };
        const auto noValue = [&] {
            if (hasValue) throw GrabberUsageError(name + " takes no value");
        };
        if (name == "--config-file") {
            o.configFile = takeValue();
            if (o.configFile.empty()) throw GrabberUsageError("--config-file needs a file name");
        } else if (name == "--output") {
            o.output = takeValue();
            if (o.output.empty()) throw GrabberUsageError("--output needs a file name");
        } else if (name == "--days") {
            o.days = ParseCount(name, takeValue(), 1);
        } else if (name == "--offset") {
            o.offset = ParseCount(name, takeValue(), INT_MIN);
        } else if (name == "--quiet") {
            noValue();
            o.quiet = true;
        } else if (name == "--description") {
            noValue();
            mode(GrabberOptions::Mode::Description, name);
        } else if (name == "--version") {
            noValue();
            mode(GrabberOptions::Mode::Version, name);
        } else if (name == "--capabilities") {
            noValue();
            mode(GrabberOptions::Mode::Capabilities, name);
        } else if (name == "--preferredmethod") {
            noValue();
            mode(GrabberOptions::Mode::PreferredMethod, name);
        } else if (name == "--configure") {
            noValue();
            mode(GrabberOptions::Mode::Configure, name);
        } else if (name == "--list-channels") {
            noValue();
            mode(GrabberOptions::Mode::ListChannels, name);
        } else if (name == "--help" || name == "-h") {
            noValue();
            mode(GrabberOptions::Mode::Help, name);
        } else {
            throw GrabberUsageError("unknown option '" + args[i] + "'");
        }
    }
    return o;
}

}  // namespace kestrel
