#include "core/stores/ShipmentRecord.h"

#include "core/platform/Clock.h"

namespace postwick::stores {

ShipmentRecord ShipmentRecord::newRecord(const platform::Clock& clock)
{
    ShipmentRecord record;
    record.createdAt = clock.now();
    return record;
}

} // namespace postwick::stores
