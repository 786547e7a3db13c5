// Linked into every target: dates are read and shown in a zone with daylight saving time,
// whatever the machine's zone, so that a finding reproduces anywhere.
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Before ICU first reads the default zone.
    setenv("TZ", "America/New_York", 1);
    return 0;
}
