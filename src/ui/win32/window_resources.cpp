/*
 * Copies pictures and raw bytes out of the running program's resources; the caller must delete the
 * returned bitmap, while the byte vector frees itself.
 */
#include "ui/win32/window_resources.h"

namespace kestrel::ui {

HBITMAP LoadPicture(int id) {
    return static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                           IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

std::vector<uint8_t> LoadRcData(int id) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const auto* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    if (!bytes) return {};
    // Resource memory belongs to the module, so the bytes are copied and nothing is released.
    return std::vector<uint8_t>(bytes, bytes + SizeofResource(module, found));
}

}  // namespace kestrel::ui
