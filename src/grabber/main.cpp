// tv_grab_jp_kestrel, the native build's XMLTV grabber.
#include <string>
#include <vector>

#include "grabber/grabber_main.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
    // A file size limit fails the write, as a full disk does, instead of killing the grab
    // before it can say so and keep the old file.
    kestrel::platform::IgnoreFileSizeSignal();
    return kestrel::GrabberMain(std::vector<std::string>(argv + 1, argv + argc));
}
