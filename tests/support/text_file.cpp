/*
 * Holds a whole file in data_ between opening and closing. Reading moves pos_ through it; writing
 * collects text that reaches the file system in close(), so callers must check its result.
 */
#include "support/text_file.h"

#include "platform/services.h"
#include "platform/waits.h"

namespace kestrel::platform {

bool TextFile::openRead() {
    close();
    data_.clear();
    pos_ = 0;
    if (!Fs().readFile(path_, data_)) return false;
    mode_ = Mode::Read;
    return true;
}

bool TextFile::openWrite() {
    close();
    data_.clear();
    pos_ = 0;
    // Created now, so that a path that cannot be written fails here, as opening would.
    writer_ = Fs().createWriter(path_);
    if (!writer_) return false;
    mode_ = Mode::Write;
    return true;
}

bool TextFile::readLine(std::string& line) {
    line.clear();
    if (mode_ != Mode::Read || pos_ >= data_.size()) return false;
    size_t end = data_.find_first_of("\r\n", pos_);
    if (end == std::string::npos) end = data_.size();
    line.assign(data_, pos_, end - pos_);
    pos_ = end;
    if (pos_ < data_.size() && data_[pos_] == '\r') ++pos_;
    if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
    return true;
}

// Text written while the file is not open for writing is dropped without an error.
void TextFile::write(std::string_view text) {
    if (mode_ == Mode::Write) data_.append(text);
}

void TextFile::writeLine(std::string_view text) {
    write(text);
    write("\r\n");
}

bool TextFile::close() {
    bool ok = true;
    if (mode_ == Mode::Write) {
        ok = writer_->write(data_);
        // finish() stands before "&& ok" so that it runs even after a failed write.
        ok = writer_->finish() && ok;
        writer_.reset();
    }
    mode_ = Mode::Closed;
    data_.clear();
    data_.shrink_to_fit();
    pos_ = 0;
    return ok;
}

namespace {
// With retries at 2 there are three attempts and two waits, none after the last failure. At 0 it
// tries once and returns at once.
template <typename Open>
bool Retrying(int retries, Open open) {
    for (int attempt = 0; attempt <= retries; ++attempt) {
        if (open()) return true;
        if (attempt < retries) WaitMinutes(1);
    }
    return false;
}
}  // namespace

bool ResetRetrying(TextFile& file, int retries) {
    return Retrying(retries, [&] { return file.openRead(); });
}

bool RewriteRetrying(TextFile& file, int retries) {
    return Retrying(retries, [&] { return file.openWrite(); });
}

}  // namespace kestrel::platform
