// A locale whose regional time format a test sets.
#pragma once

#include "platform/locale.h"

namespace kestrel::testing {

class FakeLocale : public platform::Locale {
  public:
    platform::TimeFormat format;

    std::string shortDayName(int) override { return {}; }
    platform::TimeFormat timeFormat() override { return format; }
    std::string formatLongTime(int, int, int) override { return {}; }
};

}  // namespace kestrel::testing
