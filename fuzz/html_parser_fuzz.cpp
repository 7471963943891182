// Any bytes as a cached page: the tokenizer must finish, and what it keeps must add up.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "parse/html_parser.h"
#include "parse/page_lines.h"

namespace {
void Check(bool ok) {
    if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kestrel;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    THTMLParser parser;
    parser.Lines = SplitPageLines(bytes);
    parser.Execute();

    // Every input byte lands in at most one token; text gains one LF per line at most.
    size_t raw = 0;
    for (const THTMLToken& token : parser.Tokens) {
        if (const auto* tag = std::get_if<THTMLTag>(&token)) {
            raw += tag->RawText.size();
            Check(tag->Name.size() <= tag->RawText.size());
            for (const THTMLParam& p : tag->Params) {
                Check(!p.RawText.empty());
                Check(p.Value.size() < p.RawText.size() || p.RawText.find('=') == 0);
            }
        } else {
            const THTMLText& text = std::get<THTMLText>(token);
            Check(!text.RawText.empty());
            Check(text.Text.size() <= text.RawText.size());  // decoding never lengthens
            raw += text.RawText.size();
        }
    }
    Check(raw <= bytes.size() + parser.Lines.size());

    // A second run appends the same tokens again.
    size_t first = parser.Tokens.size();
    parser.Execute();
    Check(parser.Tokens.size() == 2 * first);
    for (size_t i = 0; i < first; ++i) {
        const THTMLToken& a = parser.Tokens[i];
        const THTMLToken& b = parser.Tokens[first + i];
        Check(a.index() == b.index());
        if (const auto* tag = std::get_if<THTMLTag>(&a)) {
            Check(tag->RawText == std::get<THTMLTag>(b).RawText);
        } else {
            Check(std::get<THTMLText>(a).Text == std::get<THTMLText>(b).Text);
        }
    }
    return 0;
}
