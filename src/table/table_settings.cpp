/*
 * Each function starts from the struct's defaults and overrides just what sets its table apart.
 */
#include "table/table_settings.h"

namespace kestrel {

TableSettings MasTableSettings() {
    TableSettings s;
    s.name = "kbmMemTableMas";
    s.fillerCalculated = true;
    return s;
}

TableSettings SubTableSettings() {
    TableSettings s;
    s.name = "kbmMemTableSub";
    s.persistentFile = "kestrel.dat";
    return s;
}

}  // namespace kestrel
