#include "app/form_dll.h"
#include "app/stages.h"

namespace kestrel {

void ParseListings(TFormDLL&) {}

}  // namespace kestrel
