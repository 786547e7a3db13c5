// QtWebEngine 6.4's own libraries trip AddressSanitizer's new/delete type check
// and leave allocations at exit; neither is in our code. Only binaries that load
// web pages link this file, so every other test keeps the full checks.
extern "C" const char* __asan_default_options(); // NOLINT(bugprone-reserved-identifier)
extern "C" const char* __asan_default_options()  // NOLINT(bugprone-reserved-identifier)
{
    return "new_delete_type_mismatch=0:detect_leaks=0";
}
