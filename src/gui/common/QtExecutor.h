#pragma once

#include <QObject>

#include "core/platform/Executor.h"

namespace postwick::gui {

// The main queue: work posted from any thread runs later on the thread of `context`
// (the main thread), never inside the caller.
class QtExecutor final : public platform::Executor {
public:
    explicit QtExecutor(QObject* context);
    void post(std::function<void()> work) override;

private:
    QObject* m_context;
};

} // namespace postwick::gui
