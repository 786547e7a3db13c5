// The carrier's 2xx answers, decoded strictly into the records the screens use. The first
// byte picks the answer; a decoding failure is an ordinary outcome, anything else is not.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "core/shipping/MasterLog.h"
#include "core/shipping/ShippoCarrierAccountList.h"
#include "core/shipping/ShippoList.h"
#include "core/shipping/ShippoManifest.h"
#include "core/shipping/ShippoRefund.h"
#include "core/shipping/ShippoShipment.h"
#include "core/shipping/ShippoShipmentListed.h"
#include "core/shipping/ShippoTrackStatus.h"
#include "core/shipping/ShippoTransaction.h"
#include "core/shipping/ShippoValidatedAddress.h"

namespace shipping = postwick::shipping;

namespace {

void decode(std::uint8_t kind, std::string_view body)
{
    switch (kind % 8) {
    case 0:
        (void)shipping::ShippoValidatedAddress::parse(body);
        break;
    case 1:
        (void)shipping::ShippoShipment::parse(body);
        break;
    case 2:
        (void)shipping::ShippoTransaction::parse(body);
        break;
    case 3:
        (void)shipping::ShippoRefund::parse(body);
        break;
    case 4:
        (void)shipping::ShippoTrackStatus::parse(body);
        break;
    case 5:
        (void)shipping::ShippoCarrierAccountList::parse(body);
        break;
    case 6:
        (void)shipping::ShippoManifest::parse(body);
        break;
    default: {
        // A master-log page, read as both lists it could be, then joined into rows.
        using namespace std::chrono;
        const auto transactions = shipping::ShippoList<shipping::ShippoTransaction>::parse(body);
        std::vector<shipping::ShippoShipmentListed> shipments;
        try {
            shipments = shipping::ShippoList<shipping::ShippoShipmentListed>::parse(body).results;
        }
        catch (const postwick::DecodingError&) {
        }
        const system_clock::time_point day{seconds(1'700'000'000)};
        (void)shipping::MasterLog::entriesFor(transactions.results, shipments, day - days(3), day);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    try {
        decode(data[0], {reinterpret_cast<const char*>(data) + 1, size - 1});
    }
    catch (const postwick::DecodingError&) {
    }
    return 0;
}
