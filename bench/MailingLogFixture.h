#pragma once

// The mailing log at the size a busy desk reaches, 100,000 labels of about 3 KB each, and at
// ten times that; each built once per benchmark program in a temporary folder.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/platform/AppPaths.h"
#include "core/platform/CapturingSystemLog.h"
#include "core/platform/FakeTime.h"
#include "core/platform/ManualExecutor.h"
#include "core/stores/Database.h"
#include "core/stores/ShipmentLog.h"
#include "core/stores/Statement.h"
#include "core/stores/Transaction.h"
#include "core/text/Dates.h"
#include "support/TemporaryDirectory.h"

namespace postwick::bench {

inline constexpr int kLogRows = 100'000;
inline constexpr int kLargeLogRows = 1'000'000;
inline constexpr std::size_t kLabelBytes = 3 * 1024;

inline stores::ShipmentRecord labelRecord(int i)
{
    stores::ShipmentRecord record;
    record.createdAt = text::fromUnixSeconds(1'600'000'000.0 + 60.0 * i);
    record.service = "Priority Mail";
    record.postage = 9.85;
    record.recipient =
        "Customer " + std::to_string(i) + ", " + std::to_string(i % 900 + 100) + " Main St, Springfield IL";
    record.tracking = "9400" + std::to_string(1'000'000'000 + i);
    record.weight = "1 lb 4 oz";
    record.weightOz = 20;
    record.descriptionText = "Coins";
    record.reference = "INV-" + std::to_string(500'000 + i);
    record.zpl = std::string(kLabelBytes, 'Z');
    return record;
}

// A mailing log of `rows` labels, built once for all benchmarks that read it. Its search index
// is behind (the rows went in behind the store's back) until a store opened on it completes it.
inline const std::filesystem::path& fullLogFolder(int rows = kLogRows)
{
    static std::map<int, std::unique_ptr<test::TemporaryDirectory>> built;
    if (const auto found = built.find(rows); found != built.end()) {
        return found->second->path();
    }
    auto& scratch = *built.emplace(rows, std::make_unique<test::TemporaryDirectory>()).first->second;
    {
        platform::ManualExecutor mainQueue;
        platform::CapturingSystemLog systemLog;
        platform::FakeClock clock{text::fromUnixSeconds(1'700'000'000)};
        const platform::AppPaths paths(scratch.path(), scratch.path() / "tmp");
        {
            stores::ShipmentLog create(paths, mainQueue, systemLog, clock);
        }
        stores::Database db(paths.dataFile("mailing_log.sqlite"));
        stores::Transaction transaction(db);
        // The store's own insert, one row at a time, is what the desk does; here only the size matters.
        auto insert = db.prepare("INSERT INTO shipments (created_at, carrier, service, postage, recipient, tracking, "
                                 "weight, weight_oz, description, reference, status, test_mode, zpl) "
                                 "VALUES (?, 'USPS', ?, ?, ?, ?, ?, ?, ?, ?, 'PRINTED', 0, ?)");
        for (int i = 0; i < rows; ++i) {
            const auto record = labelRecord(i);
            insert.reset();
            insert.bindDouble(1, text::toUnixSeconds(record.createdAt))
                .bindText(2, record.service)
                .bindDouble(3, record.postage)
                .bindText(4, record.recipient)
                .bindText(5, record.tracking)
                .bindText(6, record.weight)
                .bindDouble(7, record.weightOz)
                .bindText(8, record.descriptionText)
                .bindText(9, record.reference)
                .bindBlob(10, record.zpl);
            insert.execute();
        }
        transaction.commit();
    }
    return scratch.path();
}

} // namespace postwick::bench
