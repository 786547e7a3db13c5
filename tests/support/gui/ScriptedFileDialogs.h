#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "gui/common/FileDialogs.h"

namespace postwick::test {

// Answers each file or folder chooser with the next scripted path (nothing = cancelled) and
// remembers what every chooser was opened with. With no answer left, the chooser is cancelled.
class ScriptedFileDialogs final : public gui::FileDialogs {
public:
    enum class Kind { Open, Save, Folder };
    struct Request {
        Kind kind;
        QString title;
        QStringList filters;
        QString startFolder;
        QString proposedName;
        QString defaultSuffix;
    };

    void answer(std::optional<QString> path) { m_answers.push_back(std::move(path)); }
    [[nodiscard]] const std::vector<Request>& requests() const { return m_requests; }

    [[nodiscard]] QCoro::Task<std::optional<QString>> openFile(QWidget* parent, QString title, QStringList filters,
                                                               QString startFolder) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> saveFile(QWidget* parent, QString title, QString proposedName,
                                                               QStringList filters, QString defaultSuffix) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> chooseFolder(QWidget* parent, QString title,
                                                                   QString startFolder) override;

private:
    std::optional<QString> next(Request request);

    std::deque<std::optional<QString>> m_answers;
    std::vector<Request> m_requests;
};

} // namespace postwick::test
