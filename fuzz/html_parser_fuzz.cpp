// Any bytes as a cached page: the tokenizer must finish and give exactly the tokens of the first,
// plain implementation (tests/parse/reference_grid_file.h), as views from the scanner and as the
// token objects of THTMLParser alike.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "parse/html_parser.h"
#include "parse/reference_grid_file.h"
#include "support/html_tokens.h"
#include "support/page_lines.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

using namespace kestrel;

bool IsAscii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

void CheckTag(const reference::Tag& want, const THTMLTag& tag) {
    Check(tag.RawText == want.RawText);
    Check(tag.Name == want.Name);
    Check(tag.Params.size() == want.Params.size());
    for (size_t i = 0; i < want.Params.size(); ++i) {
        Check(tag.Params[i].Name == want.Params[i].Name);
        Check(tag.Params[i].Value == want.Params[i].Value);
        Check(tag.Params[i].RawText == want.Params[i].RawText);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<reference::Token> want = reference::Tokenize(bytes);

    // The scanner, on the page cut at its first NUL as the grid file writer cuts it.
    THTMLScanner scanner(bytes.substr(0, bytes.find('\0')));
    size_t i = 0;
    for (THTMLScanner::Token t; (t = scanner.Next()) != THTMLScanner::Token::End; ++i) {
        Check(i < want.size());
        if (t == THTMLScanner::Token::Tag) {
            const auto* tag = std::get_if<reference::Tag>(&want[i]);
            Check(tag != nullptr);
            THTMLTag copy;
            copy.SetRawText(scanner.Tag().RawText);
            CheckTag(*tag, copy);
            Check(scanner.Tag().Name.size() == tag->Name.size());
            Check(scanner.Tag().NameKey == PackUpperName(scanner.Tag().Name));
            Check(scanner.Tag().HasParams() == !tag->Params.empty());
            // What the grid asks of the views (names made of ASCII bytes) gives what the objects
            // hold.
            for (const reference::Param& p : tag->Params) {
                if (!IsAscii(p.Name)) continue;
                std::string_view value;
                bool named = false;
                scanner.Tag().ForEachParam([&](std::string_view raw) {
                    if (raw == p.RawText) named = ParamNamed(raw, p.Name, value);
                });
                Check(named && value == p.Value);
            }
        } else {
            const auto* text = std::get_if<reference::Text>(&want[i]);
            Check(text != nullptr);
            Check(scanner.RawText() == text->RawText);
            Check(scanner.Text() == text->Text);
        }
    }
    Check(i == want.size());
    Check(scanner.Next() == THTMLScanner::Token::End);

    // The token objects from the page's lines; a second run appends the same tokens again.
    THTMLParser parser;
    parser.Lines = SplitPageLines(bytes);
    parser.Execute();
    parser.Execute();
    Check(parser.Tokens.size() == 2 * want.size());
    for (size_t k = 0; k < parser.Tokens.size(); ++k) {
        const reference::Token& w = want[k % want.size()];
        if (const auto* tag = std::get_if<THTMLTag>(&parser.Tokens[k])) {
            Check(std::holds_alternative<reference::Tag>(w));
            CheckTag(std::get<reference::Tag>(w), *tag);
        } else {
            const THTMLText& text = std::get<THTMLText>(parser.Tokens[k]);
            Check(std::holds_alternative<reference::Text>(w));
            Check(text.Text == std::get<reference::Text>(w).Text);
            Check(text.RawText == std::get<reference::Text>(w).RawText);
        }
    }
    return 0;
}
