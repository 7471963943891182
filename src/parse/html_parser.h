// Flat HTML tokenizer for listing pages: tags with their attributes and decoded texts, in
// document order. It pairs nothing and builds no tree.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrel {

class THTMLParam {
  public:
    std::string Name;     // before the first "=", upper-cased
    std::string Value;    // after the first "=", one pair of enclosing double quotes removed
    std::string RawText;  // as written
    void SetRawText(std::string_view text);
};

class THTMLTag {
  public:
    std::string Name;  // up to the first blank, upper-cased: "TD", "/TD", "BR/"
    std::string RawText;
    std::vector<THTMLParam> Params;
    void SetRawText(std::string_view text);
};

class THTMLText {
  public:
    std::string Text;     // line ends and blank runs made one blank, references decoded
    std::string RawText;  // as collected
    void SetRawText(std::string_view text);
};

using THTMLToken = std::variant<THTMLTag, THTMLText>;

class THTMLParser {
  public:
    std::vector<std::string> Lines;  // the source, without line ends; filled by the caller
    std::vector<THTMLToken> Tokens;

    // Appends the tokens of Lines to Tokens (a second call appends a second copy).
    void Execute();

  private:
    void flushText();
    void flushTag();

    std::string text_;
    std::string tag_;
    bool inTag_ = false;
};

}  // namespace kestrel
