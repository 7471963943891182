// Version texts of the program file; the resource script and the native build both use them.
#pragma once

#define KESTREL_VERSION_NUMBERS 1, 0, 9, 0
#define KESTREL_FILE_VERSION "1.0.9.0"
#define KESTREL_PRODUCT_NAME "ケストレルプラグイン"
#define KESTREL_LEGAL_COPYRIGHT "はやぶさ工房"
