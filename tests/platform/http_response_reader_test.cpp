// The framing of a response as kestrel.exe reads it from its socket: what is whole, what was cut
// short and what breaks HTTP/1.1 (as libcurl refuses it in the native build).
#include "platform/http_response_reader.h"

#include <gtest/gtest.h>

#include "platform/http_client.h"

namespace kestrel::platform {
namespace {

using State = HttpResponseReader::State;

// Indexed by the value of State, so the order and number of names must follow that enum.
const char* const kStateNames[] = {"Head", "Body", "Done", "Broken", "Refused"};

}  // namespace

// GoogleTest finds this by argument-dependent lookup, which searches the namespace of
// HttpResponseReader. Inside the unnamed namespace it would not be found, hence the break in it.
void PrintTo(HttpResponseReader::State s, std::ostream* os) {
    *os << kStateNames[static_cast<int>(s)];
}

namespace {

// Ends the status line only; a user adds the fields and the empty line.
const std::string kOk = "HTTP/1.1 200 OK\r\n";

// The body is given in its raw framing, sizes and line ends included, so a case can break any part
// of it.
std::string Chunked(const std::string& body) {
    return kOk + "Transfer-Encoding: chunked\r\n\r\n" + body;
}

// The length is text and is not checked against the body, so a case can pass a wrong count or no
// number at all.
std::string WithLength(const std::string& length, const std::string& body) {
    return kOk + "Content-Length: " + length + "\r\n\r\n" + body;
}

// A head of exactly `bytes` (some thousands), status line and empty line included.
std::string HeadOf(size_t bytes) {
    const std::string end = "Content-Length: 2\r\n\r\n";
    std::string head = kOk;
    // The fixed parts take 17 and 21 bytes. For 5000 bytes 4962 are left, filled by three lines of
    // 1000 and a last one of 1962. Below 38 bytes the subtraction would wrap around.
    for (size_t left = bytes - head.size() - end.size(); left > 0;) {
        // Taking 1000 only while more than 2000 are left keeps the last line over 1000 bytes, so
        // it cannot shrink below the 5 that "X: " and the line end need.
        const size_t line = left > 2000 ? 1000 : left;  // the last line takes the rest
        head += "X: " + std::string(line - 5, 'v') + "\r\n";
        left -= line;
    }
    return head + end;
}

struct Read {
    State state;
    std::string body;
};

// Reads the bytes at once or one at a time, then maybe the connection's end.
Read ReadAll(const std::string& bytes, bool oneByOne, bool closeAfter) {
    HttpResponseReader reader;
    std::string body;
    const auto take = [&](const char* d, size_t n) {
        body.append(d, n);
        return true;
    };
    // With no bytes the loop below does not run, and this is then the state reported, as for a
    // reader that has seen nothing.
    State state = State::Head;
    if (oneByOne) {
        // Goes on after Done or Broken, so those states must hold while further bytes arrive. Each
        // byte is passed from the same loop variable, so the reader cannot rely on an earlier
        // piece staying in memory.
        for (char c : bytes) state = reader.read(&c, 1, take);
    } else {
        state = reader.read(bytes.data(), bytes.size(), take);
    }
    // The end can change the answer: a body without a length goes from Body to Done, while one
    // short of its length stays in Body.
    if (closeAfter) state = reader.close();
    return {state, body};
}

// The expected body is what the taker had received by the end, so a case that breaks late can
// still have one: a bad second chunk leaves "hello".
struct Case {
    const char* name;
    std::string bytes;
    bool closeAfter;
    State state;
    std::string body;
};

TEST(HttpResponseReader, ReadsWholeResponsesAndRefusesWhatBreaksTheFraming) {
    // Three groups: whole answers, broken framing, and connections closed early, which stay in
    // Head or Body. Neighbouring cases mark the limits. Sixteen digits of chunk size pass and
    // seventeen fail though both mean 5, so leading zeros count; 9223372036854775808 is 2 to the
    // power 63, one more than a signed 64-bit number holds; a head may have exactly
    // kMaxResponseHeadBytes but not one more.
    const Case cases[] = {
        {"length", WithLength("5", "hello"), false, State::Done, "hello"},
        {"bytes after the length", WithLength("5", "hello, more"), false, State::Done, "hello"},
        {"blanks around the length", WithLength(" 5 ", "hello"), false, State::Done, "hello"},
        {"length 0", WithLength("0", ""), false, State::Done, ""},
        {"chunks", Chunked("5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"), false, State::Done,
         "hello world"},
        {"chunk extension, bare LFs, trailer",
         Chunked("5;name=value\nhello\nA \r\n0123456789\r\n0\r\nX-Sum: 1\r\n\r\n"), false,
         State::Done, "hello0123456789"},
        {"sixteen digits", Chunked("0000000000000005\r\nhello\r\n0\r\n\r\n"), false, State::Done,
         "hello"},
        {"to the close", kOk + "\r\nevery byte", true, State::Done, "every byte"},
        {"to the close, still open", kOk + "\r\nevery byte", false, State::Body, "every byte"},
        {"no body for 204", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", false,
         State::Done, ""},
        {"an interim answer first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200\r\nContent-Length: 2\r\n\r\nok", false,
         State::Done, "ok"},
        {"folded field", kOk + "X: a\r\n b\r\nContent-Length: 2\r\n\r\nok", false, State::Done,
         "ok"},
        {"a head of the bound", HeadOf(kMaxResponseHeadBytes) + "ok", false, State::Done, "ok"},

        {"chunk size not hex", Chunked("5\r\nhello\r\nzz\r\nworld\r\n0\r\n\r\n"), false,
         State::Broken, "hello"},
        {"chunk size too large", Chunked("ffffffffffffffff\r\nhello"), false, State::Broken, ""},
        {"chunk size negative", Chunked("-5\r\nhello\r\n0\r\n\r\n"), false, State::Broken, ""},
        {"seventeen digits", Chunked("00000000000000005\r\nhello\r\n0\r\n\r\n"), false,
         State::Broken, ""},
        {"blank before the size", Chunked(" 5\r\nhello\r\n0\r\n\r\n"), false, State::Broken, ""},
        {"no line end after the data", Chunked("5\r\nhelloX0\r\n\r\n"), false, State::Broken,
         "hello"},
        {"length -1", WithLength("-1", "hello"), false, State::Broken, ""},
        {"length a word", WithLength("unknown", "hello"), false, State::Broken, ""},
        {"length with a sign", WithLength("+5", "hello"), false, State::Broken, ""},
        {"length a list", WithLength("5, 5", "hello"), false, State::Broken, ""},
        {"length empty", WithLength("", "hello"), false, State::Broken, ""},
        {"length past 63 bits", WithLength("9223372036854775808", "hello"), false, State::Broken,
         ""},
        {"two lengths", kOk + "Content-Length: 5\r\nContent-Length: 7\r\n\r\nhello", false,
         State::Broken, ""},
        {"a length beside chunks",
         kOk + "Content-Length: -1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", false,
         State::Broken, ""},
        {"no status line", "hello world\r\n\r\n", false, State::Broken, ""},
        {"a status of two digits", "HTTP/1.1 20 OK\r\n\r\n", false, State::Broken, ""},
        {"a line without colon", kOk + "NoColonHere\r\nContent-Length: 2\r\n\r\nok", false,
         State::Broken, ""},
        {"a head over the bound", HeadOf(kMaxResponseHeadBytes + 1) + "ok", false, State::Broken,
         ""},
        // Refused before the line ends: a server that sends one header line forever.
        {"a line without end", kOk + "X: " + std::string(kMaxResponseHeadBytes, 'v'), false,
         State::Broken, ""},

        {"closed with no answer", "", true, State::Head, ""},
        {"closed inside the head", kOk + "Content-Le", true, State::Head, ""},
        {"closed short of the length", WithLength("5", "hel"), true, State::Body, "hel"},
        {"closed before the last chunk", Chunked("5\r\nhello\r\n"), true, State::Body, "hello"},
        {"closed inside the trailer", Chunked("5\r\nhello\r\n0\r\n"), true, State::Body, "hello"},
    };
    for (const Case& c : cases) {
        // Both ways must give the same result, so no status line, chunk size or line end may
        // depend on where a read happens to stop.
        for (const bool oneByOne : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (oneByOne ? ", byte by byte" : ", at once"));
            const Read r = ReadAll(c.bytes, oneByOne, c.closeAfter);
            // EXPECT rather than ASSERT, so the body is still compared and the remaining cases
            // still run after a mismatch.
            EXPECT_EQ(r.state, c.state);
            EXPECT_EQ(r.body, c.body);
        }
    }
}

TEST(HttpResponseReader, TellsTheStatusTheFieldsAndWhatWasOwed) {
    HttpResponseReader reader;
    // The field name is in lower case and its value has blanks around it, yet the lookup below
    // uses another case and expects a bare "30".
    const std::string head =
        "HTTP/1.1 503 Service Unavailable\r\nretry-after:  30 \r\nContent-Length: 10\r\n\r\n";
    EXPECT_EQ(reader.read(head.data(), head.size(), [](const char*, size_t) { return true; }),
              State::Body);
    EXPECT_TRUE(reader.headRead());
    EXPECT_EQ(reader.status(), 503);
    EXPECT_EQ(reader.header("Retry-After"), "30");
    // A field that was not sent reads as empty, not as an error.
    EXPECT_EQ(reader.header("Location"), "");
    // The body arrives in a later read than the head, and 3 of its 10 bytes leave the reader
    // waiting in Body.
    EXPECT_EQ(reader.read("abc", 3, [](const char*, size_t) { return true; }), State::Body);
    EXPECT_EQ(reader.close(), State::Body);
    // The close keeps the state, so the message is what tells how much came and how much was owed.
    EXPECT_EQ(reader.error(), "the connection closed after 3 of 10 bytes");
}

TEST(HttpResponseReader, AReadStopsWhenTheBodysTakerRefusesAPiece) {
    HttpResponseReader reader;
    // Both chunks are well formed and arrive in one read, so only the taker's answer can stop it.
    const std::string bytes = Chunked("5\r\nhello\r\n5\r\nworld\r\n0\r\n\r\n");
    int pieces = 0;
    EXPECT_EQ(reader.read(bytes.data(), bytes.size(),
                          [&](const char*, size_t) {
                              ++pieces;
                              return false;
                          }),
              State::Refused);
    // The second chunk was already in the buffer and must not be offered once the first was
    // refused.
    EXPECT_EQ(pieces, 1);
}

}  // namespace
}  // namespace kestrel::platform
