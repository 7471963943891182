// tv_grab_jp_kestrel, the native build's XMLTV grabber.
#include <string>
#include <vector>

#include "grabber/grabber_main.h"

int main(int argc, char** argv) {
    return kestrel::GrabberMain(std::vector<std::string>(argv + 1, argv + argc));
}
