// The progress window's background picture: a marble card with a tab at its top left, on
// silver that the window's shape leaves out.
#pragma once

#include <cstdint>

#include "picture.h"

namespace kestrel::art {

constexpr int32_t kBackgroundWidth = 445;
constexpr int32_t kBackgroundHeight = 183;
constexpr uint32_t kSilver = 0xC0C0C0;

// First and last card column of a row (both included); false for rows outside the card.
bool CardSpan(int32_t y, int32_t& first, int32_t& last);

region::Picture DrawProgressBackground();

}  // namespace kestrel::art
