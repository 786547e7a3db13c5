#pragma once

#include <QString>

namespace postwick::gui::settings {

// One entry of a pop-up picker: what it shows and the value it stands for.
struct PickerEntry {
    QString title;
    QString value;

    bool operator==(const PickerEntry&) const = default;
};

} // namespace postwick::gui::settings
