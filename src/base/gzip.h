// gzip compression of a whole document, for output files whose name ends in ".gz".
#pragma once

#include <string>
#include <string_view>

namespace kestrel {

// The data as one gzip member (RFC 1952), readable by gunzip and zcat. Raises KestrelError when
// zlib cannot compress (out of memory).
std::string GzipCompress(std::string_view data);

// The data of a gzip file; false when it is none or is damaged.
bool GzipDecompress(std::string_view gz, std::string& data);

// Whether a file of this name is to be written gzip-compressed: it ends in ".gz", in any case.
bool IsGzipName(std::string_view name);

}  // namespace kestrel
