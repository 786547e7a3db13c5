#pragma once

#include <functional>
#include <string>
#include <vector>

namespace postwick::platform {

enum class AlertStyle { Informational, Warning, Critical };

struct Alert {
    AlertStyle style = AlertStyle::Warning;
    std::string title;
    std::string message;
    std::vector<std::string> buttons; // in order; the first is the default
};

// Modal alerts. show() queues the alert: alerts appear one after another, never
// stacked; done receives the index of the button pressed.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void show(const Alert& alert, std::function<void(int button)> done = {}) = 0;
};

} // namespace postwick::platform
