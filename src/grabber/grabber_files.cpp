#include "grabber/grabber_files.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "grabber/grabber_error.h"
#include "platform/posix/posix_path.h"
#include "platform/services.h"

namespace kestrel {

namespace {

namespace fs = std::filesystem;

// The file a chain of symbolic links ends at, existing or not.
fs::path LinkTarget(fs::path path) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(path, ec); ++hops) {
        const fs::path link = fs::read_symlink(path, ec);
        if (ec) break;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path;
}

// A name beside the target that no other write draws, so that the rename stays within one file
// system; its ".<name>." start tells what a leftover was for.
std::string NameBeside(const fs::path& target) {
    static std::mt19937_64 random{std::random_device()()};
    static const char kDigits[] = "0123456789abcdef";
    std::string suffix;
    for (uint64_t bits = random(); suffix.size() < 12; bits >>= 4) suffix += kDigits[bits & 15];
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    return (folder / ("." + target.filename().string() + "." + suffix + ".tmp")).string();
}

}  // namespace

std::string CorePath(const std::string& path) { return platform::FromPosixPath(path); }

void ReplaceFileWhole(const std::string& path, const std::string& data) {
    platform::FileSystem& files = platform::Fs();
    const auto fail = [&](const std::string& why) {
        throw GrabberError("cannot write " + path + ": " + why);
    };
    // A device or a pipe (/dev/stdout, say) is written as it is: there is nothing to replace.
    std::error_code ec;
    const fs::file_status existing = fs::status(path, ec);
    if (!ec && fs::exists(existing) && !fs::is_regular_file(existing) &&
        !fs::is_directory(existing)) {
        if (!files.writeFile(CorePath(path), data)) fail(files.failureText());
        return;
    }
    const fs::path target = LinkTarget(path);
    if (target.filename().empty()) fail(std::make_error_code(std::errc::is_a_directory).message());
    std::string temp = NameBeside(target);
    while (files.fileExists(CorePath(temp))) temp = NameBeside(target);
    // Removed again whatever fails, so that nothing of the write stays beside the file.
    const auto failBeside = [&](const std::string& why) {
        files.removeFile(CorePath(temp));
        fail(why);
    };
    // The old file's permissions from the start, so that the data is never more readable than
    // it was, with the owner's write until the data is in (a read-only file is replaced too).
    if (!files.writeFile(CorePath(temp), std::string())) failBeside(files.failureText());
    const fs::file_status old = fs::status(target, ec);
    const bool keep = !ec && fs::is_regular_file(old);
    const auto give = [&](fs::perms perms) {
        fs::permissions(temp, perms, fs::perm_options::replace, ec);
        if (ec) failBeside(ec.message());
    };
    if (keep) give(old.permissions() | fs::perms::owner_write);
    if (!files.writeFileDurable(CorePath(temp), data)) failBeside(files.failureText());
    if (keep && (old.permissions() & fs::perms::owner_write) == fs::perms::none) {
        give(old.permissions());
    }
    if (!files.replaceFile(CorePath(temp), CorePath(target.string()))) {
        failBeside(files.failureText());
    }
}

}  // namespace kestrel
