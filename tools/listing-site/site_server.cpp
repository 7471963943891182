#include "site_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

#include "base/area_table.h"
#include "base/datetime.h"
#include "base/http_date.h"
#include "slot_page.h"

namespace listing {

namespace {

// The Japanese literals below are sent without conversion, so they must be compiled to Shift_JIS
// bytes for this header to be true.
constexpr const char* kHtml = "text/html; charset=Shift_JIS";
// The window is windowStart to windowStart + 28. Addresses name a day by month and day without a
// year, so the window must stay shorter than a year for an address to mean one day.
constexpr int kWindowDays = 29;
constexpr size_t kThreads = 64;  // stalled and dripping pages each hold one

std::string ShortBody(const std::string& words) {
    return "<HTML><BODY>" + words + "</BODY></HTML>\r\n";
}

// An error page of about 1 KB, as a real server's would be.
std::string LargeErrorBody(const std::string& status = "500 Internal Server Error") {
    // substr(4) drops the code and its space ("500 Internal Server Error" gives "Internal Server
    // Error"), so `status` needs at least four characters. Each padding line adds 50 bytes, so the
    // loop ends with 1000 to 1049 bytes before the closing tags.
    std::string body = "<HTML><HEAD><TITLE>" + status + "</TITLE></HEAD><BODY>\r\n<H1>" +
                       status.substr(4) + "</H1>\r\n<P>サーバーで問題が発生しました。</P>\r\n";
    while (body.size() < 1000) body += "<!-- padding padding padding padding padding -->\r\n";
    return body + "</BODY></HTML>\r\n";
}

// 1 x 1 transparent GIF for the marker images.
const char kGif[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01"
    "\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b";

// The socket of this request's connection, found by its two ends.
int ConnectionSocket(const httplib::Request& req, int serverPort) {
    // httplib gives a handler no descriptor, so the process's open ones are listed from Linux's
    // /proc. The result still belongs to the server; -1 means that no connection matched.
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return -1;
    int found = -1;
    while (dirent* e = ::readdir(dir)) {
        const int fd = std::atoi(e->d_name);
        // Also skips "." and "..", which atoi turns into 0.
        if (fd <= 2) continue;
        sockaddr_in local{}, peer{};
        socklen_t len = sizeof local;
        // Fails for descriptors that are not sockets, such as the one opendir() itself holds.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) continue;
        if (local.sin_family != AF_INET || ntohs(local.sin_port) != serverPort) continue;
        // getsockname() overwrote len with the size it filled in, so it is set again.
        len = sizeof peer;
        // The listening socket has the same local port but no peer, so it drops out here. A client
        // socket in this same process has the two ports the other way round and was passed over
        // above.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
        if (ntohs(peer.sin_port) == req.remote_port) {
            found = fd;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Closes the connection with a TCP reset. The descriptor number stays taken (by an unconnected
// socket) so the server's own close cannot hit another connection.
void ResetConnection(const httplib::Request& req, int serverPort) {
    const int fd = ConnectionSocket(req, serverPort);
    if (fd < 0) return;
    // Linger on with a time of 0 makes the closing of the socket discard unsent data and send RST
    // instead of FIN.
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    // dup2() closes the connection and puts the placeholder under the same number in one step, so
    // no other thread can be given that number in between. If no placeholder can be made, the
    // connection stays open here, with the linger option set.
    const int placeholder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (placeholder >= 0) {
        ::dup2(placeholder, fd);
        ::close(placeholder);
    }
}

// A page cut into its head (up to the channels' row), its programme rows and its tail.
struct PageParts {
    // head + rows + tail is the page again, byte for byte.
    std::string head, rows, tail;
};

// Whatever is not found leaves its part empty and loses no bytes: a page without any row end or
// table comes back with empty head and rows and everything in tail.
PageParts SplitPage(const std::string& html) {
    const size_t headRow = html.find("<tr class=\"head\"");
    size_t rowsAt = html.find("</tr>\r\n", headRow == std::string::npos ? 0 : headRow);
    // 7 is the length of "</tr>\r\n", so the rows begin right after the header row's line end.
    rowsAt = rowsAt == std::string::npos ? 0 : rowsAt + 7;
    size_t tailAt = html.rfind("</table>");
    // A table end before the rows would make the length tailAt - rowsAt wrap round, so the rows
    // count as empty then.
    if (tailAt == std::string::npos || tailAt < rowsAt) tailAt = rowsAt;
    return {html.substr(0, rowsAt), html.substr(rowsAt, tailAt - rowsAt), html.substr(tailAt)};
}

// The page with its rows repeated until it holds at least `bytes`.
std::string HugePage(const std::string& html, size_t bytes) {
    // Head and tail appear once and the rows at least once. With a head of 100, rows of 400 and a
    // tail of 50 bytes, asking for 1000 repeats the rows three times (550, 950, 1350) and returns
    // 1350 bytes. Without rows the loop stops after one pass, as it could not grow the page.
    const PageParts parts = SplitPage(html);
    std::string page = parts.head;
    page.reserve(bytes + parts.rows.size() + parts.tail.size());
    do {
        page += parts.rows;
    } while (page.size() + parts.tail.size() < bytes && !parts.rows.empty());
    return page + parts.tail;
}

// The page chunked, `cut` bytes in a valid chunk, then a chunk-size line `size` that breaks the
// framing, then the rest of the page and the last chunk, as a broken server would send them.
std::string BrokenChunks(const std::string& html, size_t cut, const std::string& size) {
    // `cut` must not exceed the page's size, or substr() throws; the caller clamps it. For 10
    // bytes, a cut of 4 and size "zz" the result is "4", four bytes, "zz", six bytes, "0", each
    // with its line end. Chunk sizes are hexadecimal, hence %zx.
    char head[32];
    std::snprintf(head, sizeof head, "%zx\r\n", cut);
    // With a cut of 0 the valid chunk is left out, because a chunk of size 0 would mean the end of
    // the body.
    std::string body = cut > 0 ? head + html.substr(0, cut) + "\r\n" : std::string();
    return body + size + "\r\n" + html.substr(cut) + "\r\n0\r\n\r\n";
}

// A page's Last-Modified: a moment of the day before the window starts, drawn from the page's
// bytes, so that a page changes its time whenever it changes (and never lies in the future).
int64_t PageTime(const std::string& html, int64_t windowStart) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : html) hash = (hash ^ c) * 1099511628211ull;
    // 25569 is the day number of 1970-01-01 in the 1899-12-30 count. For windowStart 45000 this
    // gives (45000 - 25569 - 1) * 86400 = 1678752000 plus 0 to 86399 seconds, all on the day
    // before.
    return (windowStart - 25569 - 1) * 86400 + static_cast<int64_t>(hash % 86400);
}

// The modification time of a file, in seconds since 1970; -1 when it has none.
int64_t FileTime(const std::string& path) {
    // The -1 goes on to whole(), which then sends no Last-Modified.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : -1;
}

// The index serves for the code and name tables as well as for the schedule. An unknown code gives
// -1, which callers must check before using it as an index.
int AreaIndex(const std::string& code) {
    for (int i = 0; i < kestrel::kAreaCount; ++i) {
        if (code == kestrel::AreaCodes[i]) return i;
    }
    return -1;
}

// Both the day list's links and the matching of an address back to its day go through this, so the
// two agree on the form.
std::string Mmdd(int64_t day) { return kestrel::FormatMmdd(static_cast<kestrel::TDateTime>(day)); }

// httplib's stop() does nothing until its accept loop has begun, so a stop that comes right after
// the port is bound would be lost and the site would serve on. Shutting the listening socket down
// works at any time after bind(): the accept loop, begun or not, ends on it at once.
class StoppableServer : public httplib::Server {
  public:
    void halt() {
        const auto sock = svr_sock_.load();
        // Before a port is bound there is no socket and nothing to shut down.
        if (sock != INVALID_SOCKET) ::shutdown(sock, SHUT_RDWR);
    }
};

}  // namespace

// The route handlers capture `this`, so the object must stay at one address; the site holds it by
// unique_ptr.
class ListingSite::Impl {
  public:
    Impl(ListingSite& site, const SiteOptions& options)
        : site_(site), rules_(options.rulesFile), log_(options.log) {
        // httplib takes ownership of the pool. The factory has to be set before serving starts,
        // since that is when it is called.
        server_.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
        server_.Get("/", [this](const httplib::Request& req, httplib::Response& res) {
            res.set_content(AreaList(), kHtml);
            logRequest(req, res.status, {});
        });
        server_.Get(R"(/([a-z]+)/)", [this](const httplib::Request& req, httplib::Response& res) {
            const int area = AreaIndex(req.matches[1]);
            if (area < 0) return notFound(req, res);
            res.set_content(DayList(area), kHtml);
            logRequest(req, res.status, {});
        });
        // The groups are the area code, the month and day, and the slot code:
        // "/abc/table/052004tb.htm" gives "abc", "0520" and "04". Values that fit the pattern but
        // name no page are turned down in page().
        server_.Get(
            R"(/([a-z]+)/table/(\d{4})(\d{2})tb\.htm)",
            [this](const httplib::Request& req, httplib::Response& res) { page(req, res); });
        server_.Get(R"(/img/.*\.gif)", [this](const httplib::Request& req, httplib::Response& res) {
            // The picture holds zero bytes, so its length is passed explicitly; the - 1 leaves out
            // the literal's own terminator.
            res.set_content(std::string(kGif, sizeof kGif - 1), "image/gif");
            logRequest(req, res.status, {});
        });
        server_.Get(R"(/prog/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            res.set_content(ShortBody("番組の詳しい内容はありません。"), kHtml);
            logRequest(req, res.status, {});
        });
        // Our handlers log themselves and always give a body; this is an address no route took.
        server_.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty()) return;
            res.set_content(ShortBody(std::to_string(res.status)), kHtml);
            logRequest(req, res.status, {});
        });
    }

    int bind(int port) {
        // Port 0 lets the system choose a free port; -1 reports failure. port_ is written before
        // serving begins and read by the handlers for links and for finding a connection's socket.
        port_ = port == 0 ? server_.bind_to_any_port("127.0.0.1")
                          : (server_.bind_to_port("127.0.0.1", port) ? port : -1);
        return port_;
    }
    // A stopped site ends well, though httplib counts a shut-down socket as an error.
    bool serve() { return server_.listen_after_bind() || stopping_.load(); }
    void stop() {
        // The flag goes first: serve() reads it as soon as the accept loop ends, and would report
        // a failure if the socket were shut down before the flag was set.
        stopping_.store(true);
        server_.halt();
    }

  private:
    // Logs the request itself, so callers return at once and do not log a second time.
    void notFound(const httplib::Request& req, httplib::Response& res) {
        res.status = 404;
        res.set_content(ShortBody("404 Not Found"), kHtml);
        logRequest(req, 404, {});
    }

    // Sleeps up to ms, in slices so a stopping server does not wait for it.
    bool nap(long ms) {
        // nap(120) sleeps 50, 50 and 20 ms. A stop is noticed after the current slice, and the
        // result is false then, so that callers end their response. Zero or a negative time sleeps
        // not at all but still reports a stop.
        for (long slept = 0; slept < ms && !stopping_.load(); slept += 50) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(50L, ms - slept)));
        }
        return !stopping_.load();
    }

    // Serves `bytes` as they are, whatever the response's headers say, then closes the connection
    // normally.
    void rawBody(httplib::Response& res, std::string bytes) {
        // This form of provider takes no length, so the framing is left to the Content-Length or
        // Transfer-Encoding header the caller set beforehand.
        res.set_content_provider(
            kHtml, [this, bytes = std::move(bytes)](size_t offset, httplib::DataSink& sink) {
                // The whole buffer goes out on the first call; the next call comes with a later
                // offset and ends the response.
                if (offset == 0) return sink.write(bytes.data(), bytes.size());
                nap(100);  // let the bytes arrive before the close
                return false;
            });
    }

    // A whole page with its Last-Modified (none when `modified` is -1), or a 304 without a body
    // when the request's If-Modified-Since is that very time (nginx's "exact" rule: a page that
    // changed back to an older time is sent too).
    void whole(const httplib::Request& req, httplib::Response& res, const std::string& page,
               int64_t modified) {
        if (modified >= 0) {
            res.set_header("Last-Modified", kestrel::FormatHttpDate(modified));
            // -1 cannot equal `modified` here, so a missing or unreadable date leads to the full
            // page. With a page time of T, a request naming T gets the 304, while T + 1 or T - 1
            // gets the page.
            int64_t since = -1;
            if (kestrel::ParseHttpDate(req.get_header_value("If-Modified-Since"), since) &&
                since == modified) {
                res.status = 304;
                return;
            }
        }
        res.set_content(page, kHtml);
    }

    Fault faultFor(const httplib::Request& req) {
        // A fault in the query wins over the rules, even when its name is unknown and it becomes
        // None. Numbers left out keep the defaults of Fault, which page() replaces with its own
        // where they are negative; atol turns text that is no number into 0.
        if (req.has_param("fault")) {
            Fault f;
            f.mode = ParseFaultMode(req.get_param_value("fault")).value_or(FaultMode::None);
            if (req.has_param("a")) f.a = std::atol(req.get_param_value("a").c_str());
            if (req.has_param("b")) f.b = std::atol(req.get_param_value("b").c_str());
            if (req.has_param("c")) f.c = std::atol(req.get_param_value("c").c_str());
            if (req.has_param("n")) f.times = std::atol(req.get_param_value("n").c_str());
            // Query faults are counted in queryCounts_, apart from those of the rules.
            return Played(f, req.path, queryCounts_);
        }
        // The rules are matched without the leading slash: "/abc/table/052004tb.htm" is looked up
        // as "abc/table/052004tb.htm".
        return rules_.match(req.path.substr(1));
    }

    void page(const httplib::Request& req, httplib::Response& res) {
        const int area = AreaIndex(req.matches[1]);
        const int slot = SlotIndex(req.matches[3]);
        int64_t day = -1;
        // Finds the window day with the address's month and day: in a window starting on 3 May,
        // "0520" is met at i = 17. A day outside the window leaves -1 and becomes a 404.
        for (int i = 0; i < kWindowDays; ++i) {
            if (Mmdd(site_.windowStart_ + i) == req.matches[2]) day = site_.windowStart_ + i;
        }
        if (area < 0 || slot < 0 || day < 0) return notFound(req, res);

        // Asked after the address is checked, so an address that is no page does not touch the
        // fault counts.
        const Fault fault = faultFor(req);
        // port_ is the port really bound, also when bind(0) left the choice to the system.
        const std::string linkBase = "http://127.0.0.1:" + std::to_string(port_) + "/";
        const std::string html = SlotPage(site_.schedule_, area, day, slot, linkBase);
        switch (fault.mode) {
            case FaultMode::None:
                whole(req, res, html, PageTime(html, site_.windowStart_));
                break;
            // The same bytes under a time moved by `a` seconds, a day by default: a client that
            // names the usual time gets a full 200 with nothing new in it.
            case FaultMode::Touched:
                whole(req, res, html,
                      PageTime(html, site_.windowStart_) + (fault.a >= 0 ? fault.a : 86400));
                break;
            // The time is drawn from the altered page, not from html, so it has a Last-Modified of
            // its own.
            case FaultMode::NoColumn: {
                const int leftOut = fault.a >= 0 ? static_cast<int>(fault.a) : 0;
                const std::string part =
                    SlotPage(site_.schedule_, area, day, slot, linkBase, leftOut);
                whole(req, res, part, PageTime(part, site_.windowStart_));
                break;
            }
            case FaultMode::Forbidden:
                res.status = 403;
                res.set_content(ShortBody("403 Forbidden"), kHtml);
                break;
            case FaultMode::NotFound:
                res.status = 404;
                res.set_content(ShortBody("404 Not Found"), kHtml);
                break;
            case FaultMode::ServerError:
                res.status = 500;
                res.set_content(LargeErrorBody(), kHtml);
                break;
            case FaultMode::Unavailable:
            case FaultMode::TooManyRequests: {
                const bool busy = fault.mode == FaultMode::Unavailable;
                res.status = busy ? 503 : 429;
                // `a` of 0 is sent as "Retry-After: 0"; a negative one leaves the header out.
                if (fault.a >= 0) res.set_header("Retry-After", std::to_string(fault.a));
                res.set_content(
                    LargeErrorBody(busy ? "503 Service Unavailable" : "429 Too Many Requests"),
                    kHtml);
                break;
            }
            case FaultMode::Short:
                res.set_content(ShortBody("ただいま調整中です。"), kHtml);
                break;
            // The answer promises the page's full length, then holds its pool thread for `a` ms,
            // 60000 by default.
            case FaultMode::Stall: {
                const long ms = fault.a >= 0 ? fault.a : 60000;
                res.set_content_provider(
                    html.size(), kHtml, [this, ms](size_t, size_t, httplib::DataSink&) {
                        nap(ms);
                        return false;  // closes the connection with nothing sent
                    });
                break;
            }
            case FaultMode::Drip: {
                const size_t each = fault.a > 0 ? static_cast<size_t>(fault.a) : 64;
                const long gap = fault.b >= 0 ? fault.b : 100;
                // Providers run after page() has returned, so they capture html by value. The
                // first piece goes at once and a gap precedes each later one: 200 bytes in pieces
                // of 64 go as 64, 64, 64 and 8 with three gaps.
                res.set_content_provider(
                    html.size(), kHtml,
                    [this, html, each, gap](size_t offset, size_t, httplib::DataSink& sink) {
                        if (offset > 0 && !nap(gap)) return false;
                        return sink.write(html.data() + offset,
                                          std::min(each, html.size() - offset));
                    });
                break;
            }
            case FaultMode::Reset: {
                const size_t cut = fault.a >= 0
                                       ? std::min(static_cast<size_t>(fault.a), html.size())
                                       : html.size() / 2;
                // Here req is captured by reference, which holds because httplib keeps the request
                // until the response is written; the provider needs its remote port to find the
                // socket.
                res.set_content_provider(
                    html.size(), kHtml,
                    [this, html, cut, &req](size_t offset, size_t, httplib::DataSink& sink) {
                        if (offset < cut) return sink.write(html.data() + offset, cut - offset);
                        nap(100);  // let the part sent arrive before the reset
                        ResetConnection(req, port_);
                        return false;
                    });
                break;
            }
            case FaultMode::File: {
                std::ifstream in(fault.file, std::ios::binary);
                std::ostringstream bytes;
                bytes << in.rdbuf();
                // Reading through rdbuf() leaves the stream's own state alone, so this tests
                // whether the file could be opened.
                if (!in) return notFound(req, res);
                whole(req, res, bytes.str(), FileTime(fault.file));
                break;
            }
            // The wait is in the handler, before any answer is given, so the status line is late
            // too; in Stall just the body is.
            case FaultMode::Late404:
                // A slow server's refusal: it comes after the page's area may be walked.
                nap(fault.a >= 0 ? fault.a : 3000);
                res.status = 404;
                res.set_content(ShortBody("404 Not Found"), kHtml);
                break;
            case FaultMode::Endless: {
                const PageParts parts = SplitPage(html);
                // Without rows, spaces stand in, so that each further call has something to write.
                const std::string rows = parts.rows.empty() ? std::string(1024, ' ') : parts.rows;
                res.set_chunked_content_provider(
                    kHtml, [this, head = parts.head, rows](size_t offset, httplib::DataSink& sink) {
                        // There is no nap in this provider, so it looks at the stop flag itself;
                        // otherwise it would go on as long as the client reads.
                        if (stopping_.load()) return false;
                        return sink.write(offset == 0 ? head.data() : rows.data(),
                                          offset == 0 ? head.size() : rows.size());
                    });
                break;
            }
            case FaultMode::Trickle: {
                const size_t each = fault.a > 0 ? static_cast<size_t>(fault.a) : 1;
                const long gap = fault.b >= 0 ? fault.b : 1000;
                const long forMs = fault.c;  // -1: the whole page trickles
                // The start time is shared through a pointer because the provider is const and is
                // copied into a std::function; a plain captured value could not be set on the
                // first call.
                auto started = std::make_shared<std::chrono::steady_clock::time_point>();
                res.set_content_provider(
                    html.size(), kHtml,
                    [this, html, each, gap, forMs, started](size_t offset, size_t,
                                                            httplib::DataSink& sink) {
                        const auto now = std::chrono::steady_clock::now();
                        if (offset == 0) *started = now;
                        // With a = 10, b = 200 and c = 1000, about six pieces of 10 bytes leave at
                        // 0, 200 and so on to 1000 ms, then the rest goes in one write. A `c` of 0
                        // sends the whole page at once.
                        const bool rest =
                            forMs >= 0 && now - *started >= std::chrono::milliseconds(forMs);
                        if (rest) return sink.write(html.data() + offset, html.size() - offset);
                        if (offset > 0 && !nap(gap)) return false;
                        return sink.write(html.data() + offset,
                                          std::min(each, html.size() - offset));
                    });
                break;
            }
            case FaultMode::Huge: {
                const size_t mb = fault.a > 0 ? static_cast<size_t>(fault.a) : 8;
                res.set_content(HugePage(html, mb * 1024 * 1024), kHtml);
                break;
            }
            case FaultMode::BadChunk:
            case FaultMode::HugeChunk:
            case FaultMode::NegChunk: {
                const size_t cut = fault.a >= 0
                                       ? std::min(static_cast<size_t>(fault.a), html.size())
                                       : html.size() / 2;
                // "zz" is not hexadecimal, sixteen f's are the largest 64-bit number, and "-5" has
                // a sign that a chunk size may not have.
                const char* size = fault.mode == FaultMode::BadChunk    ? "zz"
                                   : fault.mode == FaultMode::HugeChunk ? "ffffffffffffffff"
                                                                        : "-5";
                res.set_header("Transfer-Encoding", "chunked");
                rawBody(res, BrokenChunks(html, cut, size));
                break;
            }
            // The body is whole and just its stated length is unusable; rawBody ends it by closing
            // the connection.
            case FaultMode::LengthMinusOne:
            case FaultMode::LengthText:
                res.set_header("Content-Length",
                               fault.mode == FaultMode::LengthMinusOne ? "-1" : "unknown");
                rawBody(res, html);
                break;
            case FaultMode::BigHeader:
            case FaultMode::LongHeader: {
                // Both send `a` KB of padding, 1024 by default: LongHeader in a single line,
                // BigHeader spread over `a` lines.
                const size_t kb = fault.a >= 0 ? static_cast<size_t>(fault.a) : 1024;
                if (fault.mode == FaultMode::LongHeader) {
                    res.set_header("X-Padding", std::string(kb * 1024, 'p'));
                } else {
                    for (size_t i = 0; i < kb; ++i) {
                        char name[32];
                        // A name such as "X-Padding-00000" has 15 characters, so its value gets
                        // 1024 - 15 - 4 = 1005. Taking n from snprintf keeps the line at 1 KB if
                        // the number grows past five digits.
                        const int n = std::snprintf(name, sizeof name, "X-Padding-%05zu", i);
                        // With ": " and the line end, 1 KB a line.
                        res.set_header(name, std::string(1024 - static_cast<size_t>(n) - 4, 'p'));
                    }
                }
                res.set_content(html, kHtml);
                break;
            }
            case FaultMode::Cut:
            case FaultMode::CutChunked: {
                const size_t cut = fault.a >= 0
                                       ? std::min(static_cast<size_t>(fault.a), html.size())
                                       : html.size() / 2;
                // The server closes as after a whole response: the client sees a normal end of
                // the stream, with the length (or the last chunk) still owed.
                auto send = [this, html, cut](size_t offset, httplib::DataSink& sink) {
                    if (offset < cut) return sink.write(html.data() + offset, cut - offset);
                    nap(100);  // let the part sent arrive before the close
                    return false;
                };
                if (fault.mode == FaultMode::Cut) {
                    // The provider with a length takes one more argument than the chunked one;
                    // this wrapper drops it so that both share `send`.
                    res.set_content_provider(
                        html.size(), kHtml, [send](size_t offset, size_t, httplib::DataSink& sink) {
                            return send(offset, sink);
                        });
                } else {
                    res.set_chunked_content_provider(kHtml, send);
                }
                break;
            }
        }
        // Written when the handler is done, before a provider has sent anything, so the time
        // logged is not the end of the transfer. The size is 0 for providers and for a 304.
        logRequest(req, res.status, fault, res.body.size());
    }

    std::string AreaList() const {
        std::string html =
            "<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
            "charset=Shift_JIS\"><TITLE>番組表 地域一覧</TITLE></HEAD><BODY>\r\n"
            "<H1>番組表</H1>\r\n<P>地域を選んでください。</P>\r\n<UL>\r\n";
        for (int a = 0; a < kestrel::kAreaCount; ++a) {
            html += "<LI><A HREF=\"/" + std::string(kestrel::AreaCodes[a]) + "/\">" +
                    kestrel::AreaNames[a] + "</A>\r\n";
        }
        return html + "</UL>\r\n</BODY></HTML>\r\n";
    }

    std::string DayList(int area) const {
        std::string html =
            "<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
            "charset=Shift_JIS\"><TITLE>" +
            std::string(kestrel::AreaNames[area]) + "の番組表</TITLE></HEAD><BODY>\r\n<H1>" +
            kestrel::AreaNames[area] + "の番組表</H1>\r\n<TABLE BORDER=1>\r\n";
        for (int i = 0; i < kWindowDays; ++i) {
            const int64_t day = site_.windowStart_ + i;
            const kestrel::DateParts d = kestrel::DecodeDate(static_cast<kestrel::TDateTime>(day));
            html += "<TR><TD>" + std::to_string(d.month) + "月" + std::to_string(d.day) + "日</TD>";
            for (int s = 0; s < kSlotCount; ++s) {
                // The link is relative, so it resolves to the right area only because the day
                // list's own address ends in a slash.
                html += "<TD><A HREF=\"table/" + Mmdd(day) + kestrel::SlotCodes[s] + "tb.htm\">" +
                        std::to_string(kSlotHours[s]) + "時</A></TD>";
            }
            html += "</TR>\r\n";
        }
        return html + "</TABLE>\r\n<P><A HREF=\"/\">地域一覧へ</A></P>\r\n</BODY></HTML>\r\n";
    }

    // `bodyBytes`: what a plain answer's body holds (0 for one sent by a content provider).
    void logRequest(const httplib::Request& req, int status, const Fault& fault,
                    size_t bodyBytes = 0) {
        std::string names;
        // Header names are logged without their values, in the order of the library's container,
        // which need not be the order sent.
        for (const auto& [name, value] : req.headers) {
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
                name == "LOCAL_PORT") {
                continue;  // the library's own notes, not sent by the client
            }
            names += (names.empty() ? "" : ",") + name;
        }
        const std::string via = req.get_header_value("Via");
        const std::string agent = req.get_header_value("User-Agent");
        const std::string since = req.get_header_value("If-Modified-Since");
        std::string target = req.path;
        if (!req.params.empty()) {
            // Rebuilt from the parsed parameters, so it can differ from the query as sent in order
            // and escaping. Each pair adds a trailing "&", and the last one is taken off.
            target += "?";
            for (const auto& [k, v] : req.params) target += k + "=" + v + "&";
            target.pop_back();
        }
        // Milliseconds, so that the waits between a page's tries can be read off.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::tm local{};
        // localtime_r fills a local buffer; localtime's shared one would be overwritten by other
        // handler threads.
        localtime_r(&now.tv_sec, &local);
        char seconds[32], stamp[64];
        std::strftime(seconds, sizeof seconds, "%Y-%m-%d %H:%M:%S", &local);
        // 7000000 ns are written as ".007".
        std::snprintf(stamp, sizeof stamp, "%s.%03d", seconds,
                      static_cast<int>(now.tv_nsec / 1000000 % 1000));
        // The lock covers the write and the flush, so lines do not mix. The time was taken before
        // it, so neighbouring lines can be slightly out of order.
        std::lock_guard<std::mutex> lock(logMutex_);
        // A status below 0 means that the handler set none, and httplib then sends 200.
        std::fprintf(log_,
                     "%s %s:%d %s %s %d fault=%s via=\"%s\" agent=\"%s\" since=\"%s\" "
                     "bytes=%zu headers=%s\n",
                     stamp, req.remote_addr.c_str(), req.remote_port, req.method.c_str(),
                     target.c_str(), status < 0 ? 200 : status, FaultName(fault.mode),
                     via.empty() ? "-" : via.c_str(), agent.empty() ? "-" : agent.c_str(),
                     since.empty() ? "-" : since.c_str(), bodyBytes, names.c_str());
        std::fflush(log_);
    }

    // The site owns this object, so the reference stays valid for its whole life.
    ListingSite& site_;
    StoppableServer server_;
    FaultRules rules_;
    RequestCounts queryCounts_;  // of faults asked for in the query
    // Neither opened nor closed here: the caller must keep it open while requests can still be
    // logged.
    std::FILE* log_;
    std::mutex logMutex_;
    // Set by the thread that calls stop() and read by the handler threads, hence atomic.
    std::atomic<bool> stopping_{false};
    int port_ = 0;
};

int64_t WindowStartOf(int64_t today) {
    // Goes back as many days as DayOfWeek gives, so the days of one week share a window and its
    // pages: if it gives 3 for day 45003, the window runs from 45000 to 45028.
    return today - kestrel::DayOfWeek(static_cast<kestrel::TDateTime>(today));
}

ListingSite::ListingSite(const SiteOptions& options)
    : schedule_(options.seed, options.reschedule), windowStart_(WindowStartOf(options.today)) {
    // Made in the body, when schedule_ and windowStart_, which the handlers read through the site,
    // are already set.
    impl_ = std::make_unique<Impl>(*this, options);
}

// Defined here because unique_ptr needs the complete Impl to delete it. It does not call stop(),
// so serve() must have returned before the site is destroyed.
ListingSite::~ListingSite() = default;

int ListingSite::bind(int port) { return impl_->bind(port); }
bool ListingSite::serve() { return impl_->serve(); }
void ListingSite::stop() { impl_->stop(); }

std::string GroundTruth(const Schedule& schedule, int area, int64_t windowStart) {
    const std::vector<std::string> channels = schedule.channels(area);
    // The range runs from the first slot of the first day to the end of the last slot of the last,
    // windowStart + 28. Programmes that merely overlap its edges are listed with their full times.
    const Minute from = SlotFirstMinute(windowStart, 0);
    const Minute to = SlotLastMinute(windowStart + kWindowDays - 1, kSlotCount - 1);
    std::string out;
    for (const Programme& p : schedule.programmes(area, from, to)) {
        // A pause is a cell on the page but no programme, so it gets no line.
        if (p.offAir) continue;
        // One line holds area code, channel, start, end and title, joined by plain commas without
        // quoting.
        out += std::string(kestrel::AreaCodes[area]) + "," +
               channels[static_cast<size_t>(p.channel)] + "," + FormatMinute(p.start) + "," +
               FormatMinute(p.end) + "," + TitleWithMarkers(p) + "\r\n";
    }
    return out;
}

std::optional<Reschedule> ParseReschedule(const std::string& text, int64_t windowStart,
                                          std::string& error) {
    // The form is "abc:0503,0504;xyz:0510". A day named twice is kept once, since the result is a
    // set. At the first mistake `error` is set and the days already read are thrown away.
    Reschedule out;
    std::istringstream groups(text);
    for (std::string group; std::getline(groups, group, ';');) {
        // Empty groups are passed over, so a trailing ";" does no harm and an empty text gives an
        // empty set.
        if (group.empty()) continue;
        const size_t colon = group.find(':');
        const int area = AreaIndex(group.substr(0, colon));
        // Without a colon the whole group was looked up as a code. This must return before
        // substr(colon + 1) below, where npos + 1 would wrap to 0 and read the code as days.
        if (colon == std::string::npos || area < 0) {
            error = "no area code in \"" + group + "\"";
            return std::nullopt;
        }
        std::istringstream days(group.substr(colon + 1));
        int named = 0;
        for (std::string mmdd; std::getline(days, mmdd, ',');) {
            int64_t day = -1;
            for (int i = 0; i < kWindowDays && mmdd.size() == 4; ++i) {
                if (Mmdd(windowStart + i) == mmdd) day = windowStart + i;
            }
            // An empty entry, as in "0503,,0504", fails here as well, while a comma at the very
            // end adds no entry.
            if (day < 0) {
                error = "\"" + mmdd + "\" is no day of the window";
                return std::nullopt;
            }
            out.insert({area, day});
            ++named;
        }
        // Reached with "abc:", where the list has no entries at all.
        if (named == 0) {
            error = "no day in \"" + group + "\"";
            return std::nullopt;
        }
    }
    return out;
}

std::string ChangesCsv(const Schedule& schedule) {
    std::string out;
    // Ordered by area index, then day; within a day all moved programmes come first, then the
    // dropped, then the retitled. Each line has seven fields: area, kind, channel, old start, new
    // start, old title, new title.
    for (const auto& [area, day] : schedule.reschedule()) {
        const std::string code = kestrel::AreaCodes[static_cast<size_t>(area)];
        const DayChanges changes = schedule.changes(area, day);
        for (const DayChanges::Moved& m : changes.moved) {
            out += code + ",moved," + m.channel + "," + FormatMinute(m.oldStart) + "," +
                   FormatMinute(m.newStart) + "," + m.title + ",\r\n";
        }
        // A dropped programme has no new start and no new title; both fields stay empty to keep
        // the columns in place.
        for (const DayChanges::Dropped& d : changes.dropped) {
            out += code + ",dropped," + d.channel + "," + FormatMinute(d.start) + ",," + d.title +
                   ",\r\n";
        }
        // The start is the same before and after, so it fills both time columns.
        for (const DayChanges::Retitled& r : changes.retitled) {
            out += code + ",retitled," + r.channel + "," + FormatMinute(r.start) + "," +
                   FormatMinute(r.start) + "," + r.oldTitle + "," + r.newTitle + "\r\n";
        }
    }
    return out;
}

}  // namespace listing
