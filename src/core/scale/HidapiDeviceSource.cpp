/*
 * Adapts hidapi to the HID source interface. The constructor initialises the library once per
 * process. enumerate copies hidapi's linked list into listing entries, and open wraps a hid_device
 * in an object whose destruction closes it. hidapi's wide strings pass through ICU to become
 * UTF-8, and failures become a HidError carrying hidapi's text.
 */
#include "core/scale/HidapiDeviceSource.h"

#include <climits>
#include <memory>
#include <vector>

#include <hidapi/hidapi.h>
#include <unicode/unistr.h>

#include "core/scale/HidError.h"

namespace postwick::scale {

namespace {

// hidapi's texts are wchar_t, UTF-32 here; a null text is empty.
std::string utf8(const wchar_t* text)
{
    if (text == nullptr) {
        return {};
    }
    std::vector<UChar32> codePoints;
    // The cap keeps the count within int32_t for the cast that ICU's call needs.
    for (; *text != L'\0' && codePoints.size() < INT32_MAX; ++text) {
        codePoints.push_back(static_cast<UChar32>(*text));
    }
    std::string out;
    icu::UnicodeString::fromUTF32(codePoints.data(), static_cast<int32_t>(codePoints.size())).toUTF8String(out);
    return out;
}

class HidapiDevice final : public HidDevice {
public:
    explicit HidapiDevice(hid_device* device)
        : m_device(device)
    {
    }
    ~HidapiDevice() override { hid_close(m_device); }
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    [[nodiscard]] std::size_t read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override
    {
        // hidapi answers -1 on failure and 0 when the timeout passes with no report, and that 0 is
        // passed on.
        const int length = hid_read_timeout(m_device, buffer.data(), buffer.size(), static_cast<int>(timeout.count()));
        if (length < 0) {
            throw HidError(utf8(hid_error(m_device)));
        }
        return static_cast<std::size_t>(length);
    }

private:
    hid_device* m_device;
};

} // namespace

HidapiDeviceSource::HidapiDeviceSource()
{
    // The function-local static runs hid_init once, however many sources are made, and every
    // source copies that one result.
    static const bool initialised = hid_init() == 0;
    m_ready = initialised;
}

std::vector<HidDeviceInfo> HidapiDeviceSource::enumerate()
{
    std::vector<HidDeviceInfo> listing;
    if (!m_ready) {
        return listing;
    }
    // hid_enumerate(0, 0) lists every vendor and product. The unique_ptr frees the list on every
    // way out, including an exception thrown by ICU.
    const std::unique_ptr<hid_device_info, decltype(&hid_free_enumeration)> entries(hid_enumerate(0, 0),
                                                                                    &hid_free_enumeration);
    for (const hid_device_info* entry = entries.get(); entry != nullptr; entry = entry->next) {
        HidDeviceInfo info;
        info.path = entry->path != nullptr ? entry->path : "";
        info.usagePage = entry->usage_page;
        info.usage = entry->usage;
        info.vendorId = entry->vendor_id;
        info.productId = entry->product_id;
        info.product = utf8(entry->product_string);
        listing.push_back(std::move(info));
    }
    return listing;
}

std::unique_ptr<HidDevice> HidapiDeviceSource::open(const std::string& path)
{
    if (!m_ready) {
        throw HidError("The HID library could not be initialised.");
    }
    hid_device* const device = hid_open_path(path.c_str());
    if (device == nullptr) {
        // With no device to ask, hid_error(nullptr) gives the text of the last failed open.
        throw HidError(utf8(hid_error(nullptr)));
    }
    return std::make_unique<HidapiDevice>(device);
}

} // namespace postwick::scale
