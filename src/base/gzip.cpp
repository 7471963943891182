/*
 * Compresses and expands whole documents in memory with zlib. Compression is a single call into a
 * buffer sized beforehand, while expansion loops over a fixed buffer because the final size is not
 * known.
 */
#include "base/gzip.h"

#include <zlib.h>

#include <climits>

#include "base/error.h"

namespace kestrel {

std::string GzipCompress(std::string_view data) {
    // zlib counts buffer bytes in a uInt. Stopping at half its range leaves room for the output
    // bound, which is larger than the input.
    if (data.size() > UINT_MAX / 2) throw KestrelError("gzip: document too large");
    z_stream z{};
    // 15 window bits + 16: a gzip header and trailer instead of zlib's.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw KestrelError("gzip: deflateInit2");
    }
    // deflateBound leaves no room for the gzip header and trailer; 32 bytes more hold them.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);  // all of it in one call: the room is enough
    const size_t size = z.total_out;
    // Released before the status test, so the throw below does not leak zlib's state.
    deflateEnd(&z);
    if (status != Z_STREAM_END) throw KestrelError("gzip: deflate");
    out.resize(size);
    return out;
}

bool GzipDecompress(std::string_view gz, std::string& data) {
    data.clear();
    if (gz.size() > UINT_MAX) return false;
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    char buffer[65536];
    int status = Z_OK;
    // Ends at the first status other than Z_OK. Truncated input ends it too, with Z_BUF_ERROR once
    // no progress is possible, and what was expanded until then stays in data.
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        data.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return status == Z_STREAM_END;
}

bool IsGzipName(std::string_view name) {
    // Without this, size() - 3 would wrap around and substr would throw.
    if (name.size() < 3) return false;
    const std::string_view tail = name.substr(name.size() - 3);
    return tail[0] == '.' && (tail[1] == 'g' || tail[1] == 'G') &&
           (tail[2] == 'z' || tail[2] == 'Z');
}

}  // namespace kestrel
