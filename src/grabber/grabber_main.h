// tv_grab_jp_kestrel: an XMLTV grabber over the listing site, with the plug-in's own download and
// parse stages.
#pragma once

#include <string>
#include <vector>

namespace kestrel {

// args after the program name. Exit code: 0, or 1 after a message on standard error.
int GrabberMain(const std::vector<std::string>& args);

}  // namespace kestrel
