/*
 * Turns the argument list into a GrabberOptions value by looking each option up in one table and
 * calling the setter stored there. The setters write into a shared OptionsRead, which also
 * remembers whether a mode was named so that two different modes can be refused. Bad input leaves
 * by GrabberUsageError, so a caller never gets half-read options.
 */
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

// The whole text must be the number: "5x" converts only one of its two characters and is refused.
int ParseCount(const std::string& option, const std::string& text, int lowest) {
    size_t used = 0;
    long long n = 0;
    try {
        // Text without a number, or one too big for long long, throws; both then end in the usage
        // error below through used = 0.
        n = std::stoll(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // The fixed bounds hold even when lowest is INT_MIN, so the cast to int below cannot lose
    // anything.
    if (used == 0 || used != text.size() || n < lowest || n < -10000 || n > 10000) {
        throw GrabberUsageError(option + " needs a whole number" +
                                (lowest > INT_MIN ? " of at least " + std::to_string(lowest) : "") +
                                ", not '" + text + "'");
    }
    return static_cast<int>(n);
}

using Mode = GrabberOptions::Mode;

// The options read so far, and whether a mode was named.
struct OptionsRead {
    // An option given twice keeps its last value, as each setter overwrites the field.
    GrabberOptions options;
    bool modeGiven = false;

    void setMode(Mode mode, const std::string& name) {
        // Naming the same mode twice passes, so "--help -h" is accepted, while "--help --version"
        // is not.
        if (modeGiven && options.mode != mode) {
            throw GrabberUsageError(name + " goes with no other mode");
        }
        options.mode = mode;
        modeGiven = true;
    }
};

// What an option sets from its value (empty for an option that takes none); `name` as given.
using SetOption = void (*)(OptionsRead& read, const std::string& name, const std::string& value);

struct OptionRule {
    const char* name;
    bool takesValue;
    SetOption set;
};

// Refuses the empty value that "--output=" yields, since an empty name in the options means the
// default.
std::string FileName(const std::string& name, const std::string& value) {
    if (value.empty()) throw GrabberUsageError(name + " needs a file name");
    return value;
}

template <Mode mode>
void SetMode(OptionsRead& read, const std::string& name, const std::string&) {
    read.setMode(mode, name);
}

// Names match exactly, without abbreviations. The lambdas capture nothing, which lets them convert
// to the plain function pointer in OptionRule.
constexpr OptionRule kOptions[] = {
    {"--config-file", true,
     [](OptionsRead& r, const std::string& name, const std::string& value) {
         r.options.configFile = FileName(name, value);
     }},
    {"--output", true,
     [](OptionsRead& r, const std::string& name, const std::string& value) {
         r.options.output = FileName(name, value);
     }},
    {"--days", true,
     [](OptionsRead& r, const std::string& name, const std::string& value) {
         r.options.days = ParseCount(name, value, 1);
     }},
    {"--offset", true,
     [](OptionsRead& r, const std::string& name, const std::string& value) {
         r.options.offset = ParseCount(name, value, INT_MIN);
     }},
    {"--quiet", false,
     [](OptionsRead& r, const std::string&, const std::string&) { r.options.quiet = true; }},
    {"--description", false, SetMode<Mode::Description>},
    {"--version", false, SetMode<Mode::Version>},
    {"--capabilities", false, SetMode<Mode::Capabilities>},
    {"--preferredmethod", false, SetMode<Mode::PreferredMethod>},
    {"--configure", false, SetMode<Mode::Configure>},
    {"--list-channels", false, SetMode<Mode::ListChannels>},
    {"--help", false, SetMode<Mode::Help>},
    {"-h", false, SetMode<Mode::Help>},
};

const OptionRule* FindOption(const std::string& name) {
    for (const OptionRule& rule : kOptions) {
        if (name == rule.name) return &rule;
    }
    return nullptr;
}

}  // namespace

GrabberOptions ParseGrabberOptions(const std::vector<std::string>& args) {
    OptionsRead read;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        const size_t eq = name.find('=');
        // Only the first '=' splits, so "--output=a=b" names the file "a=b". "-h=x" is not split
        // and ends as an unknown option.
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        const OptionRule* rule = FindOption(name);
        if (!rule) throw GrabberUsageError("unknown option '" + args[i] + "'");
        if (rule->takesValue && !hasValue) {
            if (i + 1 >= args.size()) throw GrabberUsageError(name + " needs a value");
            // The next argument is taken whatever it looks like, which lets "--offset -1" work;
            // "--output --quiet" likewise names a file "--quiet".
            value = args[++i];
        } else if (!rule->takesValue && hasValue) {
            throw GrabberUsageError(name + " takes no value");
        }
        rule->set(read, name, value);
    }
    return read.options;
}

}  // namespace kestrel
