// ZPL from the carrier, prepared for the printer: clamped, rotated, its length read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/printing/LabelPrinter.h"

using postwick::printing::LabelPrinter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view zpl(reinterpret_cast<const char*>(data), size);
    (void)LabelPrinter::declaredLength(zpl);
    (void)LabelPrinter::preparedZPL(zpl, false);
    (void)LabelPrinter::preparedZPL(zpl, true);
    // Turning twice gives the stream back whenever it sets its own orientation.
    if ((zpl.find("^POI") != std::string_view::npos || zpl.find("^PON") != std::string_view::npos) &&
        LabelPrinter::rotated(LabelPrinter::rotated(zpl)) != zpl) {
        std::abort();
    }
    return 0;
}
