#pragma once

#include "gui/common/Updater.h"

namespace postwick::gui {

// The updater of a build without self-update: it never finds anything.
class NullUpdater final : public Updater {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NullUpdater)

public:
    using Updater::Updater;

    void checkOnLaunch() override {}
    void checkNow() override {}
    [[nodiscard]] bool hasAvailable() const override { return false; }
    void dismissAvailable() override {}
    [[nodiscard]] QWidget* createPrompt(QWidget* /*parent*/) override { return nullptr; }
};

} // namespace postwick::gui
