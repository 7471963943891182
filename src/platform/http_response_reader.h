// The framing of one HTTP/1.1 response to a GET, read from the bytes of its connection as they
// come: the head, then a body that Content-Length, chunks or the connection's close delimits.
// What breaks the framing is judged as the native build's libcurl judges it, with the same
// stricter checks of the head that its client adds (kMaxResponseHeadBytes, Content-Length), so
// that both builds fail the same responses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrel::platform {

// A Content-Length value as every client accepts it: digits only (no sign, no list), blanks
// around them, within a 64-bit signed size. libcurl also takes "+5" and "5, 5", which the native
// client then refuses itself.
bool ReadContentLength(std::string_view value, uint64_t& length);

class HttpResponseReader {
  public:
    enum class State {
        Head,     // the head is still coming
        Body,     // the body is still coming
        Done,     // the whole response is read
        Broken,   // the bytes break HTTP/1.1's framing; error() says how
        Refused,  // the body's taker refused a piece
    };
    // Takes a piece of the body; false stops the reading.
    using BodyTaker = std::function<bool(const char* data, size_t size)>;

    // Reads the next bytes of the connection. Bytes after the response's end are ignored.
    State read(const char* data, size_t size, const BodyTaker& take);
    // The connection has ended: a body that runs to the close is whole then; any other
    // response that is not Done was cut short (error() says where).
    State close();

    State state() const { return state_; }
    // The final head has been read (interim 1xx heads are passed over).
    bool headRead() const { return headRead_; }
    int status() const { return status_; }
    // The first field of that name (any case) in the head, blanks trimmed; empty when none.
    std::string header(std::string_view name) const;
    // Why the response broke, or what was still owed when the connection ended.
    const std::string& error() const { return error_; }

  private:
    enum class Part {
        StatusLine,
        HeaderLine,
        FixedBody,
        BodyToClose,
        ChunkSize,
        ChunkRest,  // an extension, up to the size line's end
        ChunkData,
        ChunkDataEnd,  // the line end after a chunk's data
        Trailer,
        End,
    };

    State fail(std::string why);
    // A whole line of the head or the trailer, without its line end.
    bool headLine(std::string_view line);
    bool trailerLine(std::string_view line);
    bool endHead();
    // Collects a line of the head or the trailer into line_; false when it is still coming.
    bool collectLine(const char* data, size_t size, size_t& at, size_t& counted);
    bool takeBody(const char* data, size_t size, size_t& at, const BodyTaker& take);

    State state_ = State::Head;
    Part part_ = Part::StatusLine;
    std::string line_;
    size_t headBytes_ = 0;
    size_t trailerBytes_ = 0;
    int status_ = 0;
    bool headRead_ = false;
    std::vector<std::pair<std::string, std::string>> fields_;
    uint64_t left_ = 0;  // of the fixed body or the chunk
    int hexDigits_ = 0;
    uint64_t chunkSize_ = 0;
    uint64_t length_ = 0;  // of a fixed body, for the error text
    std::string error_;
};

}  // namespace kestrel::platform
