// --configure: the questions on the terminal, the answers as a config.
#pragma once

#include <cstdio>

#include "grabber/grabber_config.h"

namespace kestrel {

// Asks on `prompt` and reads the answers from `in`, line by line; an empty answer (or the end of
// the input) keeps what `current` holds. A bad answer is asked again.
GrabberConfig AskGrabberConfig(const GrabberConfig& current, std::FILE* in, std::FILE* prompt);

}  // namespace kestrel
