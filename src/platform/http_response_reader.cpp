/*
 * Turns the bytes of one HTTP response, cut into pieces anywhere, into a status, header fields and
 * body pieces handed to a callback. read() is a state machine on part_: lines of the head and
 * trailer gather in line_ until their LF comes, endHead() picks how the body is delimited, and
 * body bytes go to the callback straight from the caller's buffer. part_ says what the next byte
 * means, while state_ is what the caller sees. close() must follow when the connection ends, since
 * a body that runs to the close is Done only then. No method resets the object, so each response
 * needs a fresh one.
 */
#include "platform/http_response_reader.h"

#include <cstring>

#include "platform/http_client.h"

namespace kestrel::platform {

namespace {

constexpr uint64_t kLargestLength = 0x7FFFFFFFFFFFFFFFull;
// libcurl's bound: more digits than a 64-bit size has are refused, even leading zeros.
constexpr int kMostChunkSizeDigits = 16;

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only, so the result does not depend on the process's locale.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "HTTP/1.1 200 OK", the reason phrase optional.
bool ReadStatusLine(std::string_view line, int& status) {
    // "HTTP/1.1 200" is the shortest form, 12 characters; testing the size first keeps each index
    // below in range.
    if (line.size() < 12 || line.substr(0, 5) != "HTTP/" || line[5] < '0' || line[5] > '9' ||
        line[6] != '.' || line[7] < '0' || line[7] > '9' || line[8] != ' ') {
        return false;
    }
    status = 0;
    for (size_t i = 9; i < 12; ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
        status = status * 10 + (line[i] - '0');
    }
    // A fourth digit is refused here: "HTTP/1.1 2000" has '0' where the line must end or a blank
    // must stand.
    return line.size() == 12 || line[12] == ' ';
}

}  // namespace

// After false, length may hold the digits read so far, so it is to be used only after true.
bool ReadContentLength(std::string_view value, uint64_t& length) {
    value = Trimmed(value);
    if (value.empty()) return false;
    length = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before the multiplication, so nothing overflows. The limit is
        // 9223372036854775807: with 922337203685477580 read so far, a 7 still fits and an 8 is
        // refused.
        if (length > (kLargestLength - digit) / 10) return false;
        length = length * 10 + digit;
    }
    return true;
}

// A field with an empty value gives the same result as a missing one.
std::string HttpResponseReader::header(std::string_view name) const {
    for (const auto& [field, value] : fields_) {
        if (SameName(field, name)) return value;
    }
    return {};
}

// Part::End keeps later read() calls from entering their loop, so the first error stays.
HttpResponseReader::State HttpResponseReader::fail(std::string why) {
    error_ = std::move(why);
    part_ = Part::End;
    return state_ = State::Broken;
}

// counted is the running total of the whole head or trailer, not of this line, and the line ends
// count too.
bool HttpResponseReader::collectLine(const char* data, size_t size, size_t& at, size_t& counted) {
    const void* lf = std::memchr(data + at, '\n', size - at);
    const size_t n =
        lf ? static_cast<size_t>(static_cast<const char*>(lf) - (data + at)) + 1 : size - at;
    // Counted before it is kept, so a line without end never grows past the bound.
    if (counted + n > kMaxResponseHeadBytes) {
        fail((part_ == Part::Trailer ? "the trailer is over " : "the response head is over ") +
             std::to_string(kMaxResponseHeadBytes) + " bytes");
        return false;
    }
    counted += n;
    line_.append(data + at, n);
    at += n;
    // False without a failure means the input is used up; line_ keeps the piece and the next
    // read() adds to it.
    return lf != nullptr;
}

bool HttpResponseReader::headLine(std::string_view line) {
    if (part_ == Part::StatusLine) {
        if (!ReadStatusLine(line, status_)) {
            fail("no HTTP/1.x status line");
            return false;
        }
        part_ = Part::HeaderLine;
        return true;
    }
    if (line.empty()) return endHead();
    if (line.front() == ' ' || line.front() == '\t') return true;  // folded onto the field before
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        fail("a header line without a field name and colon");
        return false;
    }
    fields_.emplace_back(std::string(line.substr(0, colon)),
                         std::string(Trimmed(line.substr(colon + 1))));
    return true;
}

// Walks the fields itself instead of calling header(), because repeated fields matter: lengths
// must agree, and the last Transfer-Encoding wins. A bad Content-Length fails the response
// whatever its status or coding.
bool HttpResponseReader::endHead() {
    bool hasLength = false;
    uint64_t length = 0;
    bool chunked = false;
    for (const auto& [field, value] : fields_) {
        if (SameName(field, "Content-Length")) {
            uint64_t n = 0;
            // "5" sent twice passes; "5" and then "6" fails.
            if (!ReadContentLength(value, n) || (hasLength && n != length)) {
                fail("an invalid Content-Length: \"" + value + "\"");
                return false;
            }
            hasLength = true;
            length = n;
        } else if (SameName(field, "Transfer-Encoding")) {
            // The last coding decides; others before it are passed on as they come.
            const size_t comma = value.rfind(',');
            // "gzip, chunked" leaves " chunked" after the comma, which is trimmed and matches;
            // "chunked, gzip" does not.
            chunked = SameName(
                Trimmed(std::string_view(value).substr(comma == std::string::npos ? 0 : comma + 1)),
                "chunked");
        }
    }
    if (status_ >= 100 && status_ <= 199) {
        // An interim answer: the real one follows with its own head.
        fields_.clear();
        // The next head gets the full byte limit again. status_ keeps the interim number, by which
        // close() knows that something was answered.
        headBytes_ = 0;
        part_ = Part::StatusLine;
        return true;
    }
    headRead_ = true;
    state_ = State::Body;
    // The order of these tests is the rule: a 204 or 304 has no body even if it names a length,
    // and chunks win over Content-Length.
    if (status_ == 204 || status_ == 304) {
        part_ = Part::End;
        state_ = State::Done;
    } else if (chunked) {
        part_ = Part::ChunkSize;
    } else if (hasLength) {
        length_ = left_ = length;
        part_ = length == 0 ? Part::End : Part::FixedBody;
        // An empty body must be Done here, as read() does nothing until another byte comes.
        if (length == 0) state_ = State::Done;
    } else {
        part_ = Part::BodyToClose;
    }
    return true;
}

// Trailer fields are dropped, so header() finds only those of the head.
bool HttpResponseReader::trailerLine(std::string_view line) {
    if (line.empty()) {
        part_ = Part::End;
        state_ = State::Done;
    }
    return true;
}

bool HttpResponseReader::takeBody(const char* data, size_t size, size_t& at,
                                  const BodyTaker& take) {
    size_t n = size - at;
    // With 10 bytes at hand and left_ at 4, only 4 are taken; the other 6 are for the next part.
    // The cast loses nothing, since left_ is below a size_t here.
    if (part_ != Part::BodyToClose && n > left_) n = static_cast<size_t>(left_);
    if (n > 0 && !take(data + at, n)) {
        part_ = Part::End;
        state_ = State::Refused;
        return false;
    }
    at += n;
    if (part_ != Part::BodyToClose) left_ -= n;
    return true;
}

HttpResponseReader::State HttpResponseReader::read(const char* data, size_t size,
                                                   const BodyTaker& take) {
    size_t at = 0;
    while (at < size && part_ != Part::End) {
        switch (part_) {
            case Part::StatusLine:
            case Part::HeaderLine:
            case Part::Trailer: {
                size_t& counted = part_ == Part::Trailer ? trailerBytes_ : headBytes_;
                // Leaves the switch only; the loop then ends too, because the input is used up or
                // fail() has set Part::End.
                if (!collectLine(data, size, at, counted)) break;
                // A view into line_, so line_ may be cleared only after the line has been handled.
                std::string_view line(line_);
                line.remove_suffix(1);
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                const bool ok = part_ == Part::Trailer ? trailerLine(line) : headLine(line);
                line_.clear();
                if (!ok) return state_;
                break;
            }
            case Part::FixedBody:
            case Part::BodyToClose:
            case Part::ChunkData:
                if (!takeBody(data, size, at, take)) return state_;
                // part_ is tested as well because left_ is also 0 throughout a body that runs to
                // the close.
                if (left_ == 0 && part_ == Part::FixedBody) {
                    part_ = Part::End;
                    state_ = State::Done;
                } else if (left_ == 0 && part_ == Part::ChunkData) {
                    part_ = Part::ChunkDataEnd;
                }
                break;
            case Part::ChunkSize: {
                // One digit a pass, so a size split between two reads adds up: "1a" gives 1, then
                // 1 * 16 + 10 = 26.
                const int digit = HexValue(data[at]);
                if (digit >= 0) {
                    // Sixteen hex digits fill 64 bits exactly, so chunkSize_ cannot overflow
                    // before its range is checked.
                    if (++hexDigits_ > kMostChunkSizeDigits) {
                        return fail("a chunk size of more than " +
                                    std::to_string(kMostChunkSizeDigits) + " digits");
                    }
                    chunkSize_ = chunkSize_ * 16 + static_cast<uint64_t>(digit);
                    ++at;
                    break;
                }
                if (hexDigits_ == 0) return fail("a chunk size that is no hex number");
                if (chunkSize_ > kLargestLength) return fail("a chunk size too large");
                part_ = Part::ChunkRest;  // this byte is read there
                break;
            }
            case Part::ChunkRest: {
                const void* lf = std::memchr(data + at, '\n', size - at);
                if (!lf) {
                    at = size;
                    break;
                }
                at = static_cast<size_t>(static_cast<const char*>(lf) - data) + 1;
                // A size of 0 marks the last chunk: the trailer follows, with no data.
                if (chunkSize_ == 0) {
                    part_ = Part::Trailer;
                } else {
                    left_ = chunkSize_;
                    part_ = Part::ChunkData;
                }
                hexDigits_ = 0;
                chunkSize_ = 0;
                break;
            }
            case Part::ChunkDataEnd:
                // Stays in this part after the CR, so the LF may come with the next read().
                if (data[at] == '\r') {
                    ++at;
                } else if (data[at] == '\n') {
                    ++at;
                    part_ = Part::ChunkSize;
                } else {
                    return fail("a chunk's data not followed by a line end");
                }
                break;
            case Part::End:
                break;
        }
    }
    return state_;
}

// A response cut short gets only an error text; its state stays Head or Body, which tells it from
// Broken.
HttpResponseReader::State HttpResponseReader::close() {
    switch (part_) {
        case Part::StatusLine:
        case Part::HeaderLine:
            error_ = headBytes_ == 0 && status_ == 0 ? "the connection closed with no answer"
                                                     : "the connection closed inside the head";
            break;
        case Part::BodyToClose:
            part_ = Part::End;
            state_ = State::Done;
            break;
        case Part::FixedBody:
            // With length_ 100 and left_ 40, the text says 60 of 100.
            error_ = "the connection closed after " + std::to_string(length_ - left_) + " of " +
                     std::to_string(length_) + " bytes";
            break;
        case Part::ChunkSize:
        case Part::ChunkRest:
        case Part::ChunkData:
        case Part::ChunkDataEnd:
        case Part::Trailer:
            error_ = "the connection closed before the last chunk";
            break;
        case Part::End:
            break;
    }
    return state_;
}

}  // namespace kestrel::platform
