/*
 * Builds the Japanese text for a failed file action or an exception, whose dynamic type decides
 * whether its own message is shown.
 */
#include "base/error.h"

#include <new>

namespace kestrel {

std::string FileErrorText(FileAction action, const std::string& path) {
    const char* what = "";
    switch (action) {
        case FileAction::Open:
            what = " を開けません";
            break;
        case FileAction::Read:
            what = " を読み込めません";
            break;
        case FileAction::Create:
            what = " を作成できません";
            break;
        case FileAction::Write:
            what = " に書き込めません";
            break;
        case FileAction::Replace:
            what = " を置き換えられません";
            break;
    }
    return "ファイル " + path + what;
}

std::string ErrorMessage(const std::exception& e) {
    // A pointer cast yields null on a mismatch instead of throwing. ConvertError matches here as
    // well, through its base class.
    if (dynamic_cast<const KestrelError*>(&e)) return e.what();
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "メモリが不足しています";
    return "予期しないエラーが発生しました";
}

}  // namespace kestrel
