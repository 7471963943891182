// Stands in for <winuser.h> in the portable core's layers: only src/platform and src/ui talk to the
// operating system.
#error "an OS header in the portable core: reach the platform through src/platform's interfaces"
