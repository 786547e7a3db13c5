/*
 * Names the SCAN form PDF after the given day, formatted in the current locale by
 * text::formatDate.
 */
#include "core/logs/ScanFormText.h"

#include "core/text/Dates.h"

namespace postwick::logs {

std::string scanFormFileName(std::chrono::system_clock::time_point today)
{
    return "SCAN Form " + text::formatDate(today, "M-d-yy", text::DateLocale::Current) + ".pdf";
}

} // namespace postwick::logs
