/*
 * Keeps a cached page's date and body length in a small text file beside it. Writing formats both
 * values as two header-style lines; reading loads the text, picks each line out by its name and
 * converts it back. A file that is missing or doesn't parse gives false.
 */
#include "download/page_validators.h"

#include "base/http_date.h"
#include "platform/services.h"

namespace kestrel {

namespace {

constexpr std::string_view kLastModified = "Last-Modified: ";
constexpr std::string_view kLength = "Content-Length: ";

// The line of `text` that begins with `name`, without it and its line end.
bool Field(std::string_view text, std::string_view name, std::string_view& value) {
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string_view::npos) return false;  // every line ends
        const std::string_view line = text.substr(at, end - at);
        // The name carries its colon and space, so only a whole, identically spelled field name
        // matches; the first such line wins.
        if (line.substr(0, name.size()) == name) {
            value = line.substr(name.size());
            return true;
        }
        at = end + 2;
    }
    return false;
}

}  // namespace

std::string ValidatorsPath(const std::string& pageFile) { return pageFile + ".head"; }

std::string FormatPageValidators(const PageValidators& v) {
    return std::string(kLastModified) + FormatHttpDate(v.lastModified) + "\r\n" +
           std::string(kLength) + std::to_string(v.length) + "\r\n";
}

bool ParsePageValidators(std::string_view text, PageValidators& v) {
    std::string_view date, length;
    if (!Field(text, kLastModified, date) || !Field(text, kLength, length)) return false;
    // Eighteen digits at most stay below 10^18, so the sum built up below cannot overflow 64 bits.
    if (!ParseHttpDate(date, v.lastModified) || length.empty() || length.size() > 18) {
        return false;
    }
    // From here on `v` may be partly overwritten even when the result is false, so its values
    // count only after true.
    v.length = 0;
    for (char c : length) {
        if (c < '0' || c > '9') return false;
        v.length = v.length * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

bool ReadPageValidators(const std::string& pageFile, PageValidators& v) {
    std::string text;
    return platform::Fs().readFile(ValidatorsPath(pageFile), text) && ParsePageValidators(text, v);
}

bool WritePageValidators(const std::string& pageFile, const PageValidators& v) {
    return platform::Fs().writeFile(ValidatorsPath(pageFile), FormatPageValidators(v));
}

void RemovePageValidators(const std::string& pageFile) {
    platform::Fs().removeFile(ValidatorsPath(pageFile));
}

}  // namespace kestrel
