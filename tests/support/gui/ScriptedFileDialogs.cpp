/*
 * Each chooser call records what it was opened with as a Request, then answers from the scripted
 * queue, first in first out. The three choosers differ only in which Request fields they fill; the
 * fields a chooser has no argument for stay empty.
 */
#include "ScriptedFileDialogs.h"

namespace postwick::test {

std::optional<QString> ScriptedFileDialogs::next(Request request)
{
    // The request is recorded before the queue is checked, so a cancelled chooser still shows up
    // in requests().
    m_requests.push_back(std::move(request));
    // An empty queue gives nullopt, the same answer as a scripted cancel, so a test that scripts
    // too few answers sees the extra choosers cancelled.
    if (m_answers.empty()) {
        return std::nullopt;
    }
    auto path = std::move(m_answers.front());
    m_answers.pop_front();
    return path;
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::openFile(QWidget* /*parent*/, QString title,
                                                                  QStringList filters, QString startFolder)
{
    co_return next({Kind::Open, std::move(title), std::move(filters), std::move(startFolder), {}, {}});
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::saveFile(QWidget* /*parent*/, QString title,
                                                                  QString proposedName, QStringList filters,
                                                                  QString defaultSuffix)
{
    co_return next(
        {Kind::Save, std::move(title), std::move(filters), {}, std::move(proposedName), std::move(defaultSuffix)});
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::chooseFolder(QWidget* /*parent*/, QString title,
                                                                      QString startFolder)
{
    co_return next({Kind::Folder, std::move(title), {}, std::move(startFolder), {}, {}});
}

} // namespace postwick::test
