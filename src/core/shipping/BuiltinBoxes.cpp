/*
 * Holds a fixed table of preset boxes, built on the first call to all(), and a linear lookup by id
 * over it.
 */
#include "core/shipping/BuiltinBoxes.h"

namespace postwick::shipping {

const std::vector<PresetBox>& BuiltinBoxes::all()
{
    static const std::vector<PresetBox> boxes{
        {"uline-s-5147", "Bubble Mailer #0 - S-5147", "10", "6", "0.75", "popup_bubblemailer"},
        {"uline-s-5632", "Bubble Mailer #1 - S-5632", "12", "7.25", "0.75", "popup_bubblemailer"},
        {"uline-s-5148", "Bubble Mailer #2 - S-5148", "12", "8.5", "0.75", "popup_bubblemailer"},
        {"uline-s-1611", "Jiffy Rigi Bag #2 - S-1611", "11", "7.25", "0.75", "popup_airseal"},
    };
    return boxes;
}

const PresetBox* BuiltinBoxes::find(std::string_view id)
{
    // The returned pointer stays valid for the program's life, because the table is a
    // function-local static that nothing changes.
    for (const PresetBox& box : all()) {
        if (box.id == id) {
            return &box;
        }
    }
    return nullptr;
}

} // namespace postwick::shipping
