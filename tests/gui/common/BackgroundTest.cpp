/*
 * Checks that inBackground runs a callable on a thread other than the main one and that the
 * awaiting coroutine resumes on the main thread with the callable's result or its exception. Each
 * test drives a QCoro coroutine to its end with QCoro::waitFor, and Observed records the thread
 * the work ran on and the thread the coroutine resumed on. The cases cover a plain value, a core
 * error caught by its own type, an error's code and text kept across the hop, and named work with
 * no result or a move-only result.
 */
#include "gui/common/Background.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QThread>

#include "core/Error.h"

namespace postwick::gui {
namespace {

// The application object's thread is the reference for where continuations must resume.
QThread* mainThread()
{
    return QCoreApplication::instance()->thread();
}

// Both fields stay null unless the matching step actually ran, which the null checks rely on.
struct Observed {
    QThread* worker = nullptr;
    QThread* resumedOn = nullptr;
};

QCoro::Task<int> addInBackground(int a, int b, Observed& observed)
{
    // observed is captured by reference; the caller's Observed outlives the work because waitFor
    // blocks until the coroutine ends.
    const int sum = co_await inBackground([a, b, &observed] {
        observed.worker = QThread::currentThread();
        return a + b;
    });
    // Read after the await, so this is the thread the coroutine resumed on.
    observed.resumedOn = QThread::currentThread();
    co_return sum;
}

TEST(InBackgroundTest, WorkReturnsValue_ResumesOnMainThreadWithIt)
{
    Observed observed;
    // 40 + 2 is computed on the worker, so 42 only comes back if the value crosses to the resumed
    // coroutine.
    EXPECT_EQ(QCoro::waitFor(addInBackground(40, 2, observed)), 42);
    EXPECT_NE(observed.worker, nullptr);
    EXPECT_NE(observed.worker, mainThread());
    EXPECT_EQ(observed.resumedOn, mainThread());
}

QCoro::Task<std::string> saveWorkflow(Observed& observed)
{
    try {
        // The work returns nothing, so "saved" is reached only if no exception comes out of the
        // await.
        co_await inBackground([] { throw DatabaseError("disk I/O error"); });
        co_return "saved";
    }
    catch (const DatabaseError& error) {
        // Recorded inside the handler: the rethrown error must surface on the main thread.
        observed.resumedOn = QThread::currentThread();
        co_return std::string("caught: ") + error.what();
    }
}

TEST(InBackgroundTest, WorkThrowsCoreError_WorkflowCatchesSameTypeAndTextOnMainThread)
{
    Observed observed;
    EXPECT_EQ(QCoro::waitFor(saveWorkflow(observed)), "caught: disk I/O error");
    EXPECT_EQ(observed.resumedOn, mainThread());
}

QCoro::Task<std::string> codedFailure()
{
    try {
        co_await inBackground([] { throw PostwickError(7, "Label not found."); });
        co_return "no error";
    }
    catch (const PostwickError& error) {
        // With code 7, this gives "7 Label not found.", which shows the code field survived along
        // with the text.
        co_return std::to_string(error.code()) + " " + error.what();
    }
}

TEST(InBackgroundTest, WorkThrows_ErrorKeepsItsOwnFields)
{
    EXPECT_EQ(QCoro::waitFor(codedFailure()), "7 Label not found.");
}

// The form for work whose captures need destroying: named first, passed by name.
QCoro::Task<std::unique_ptr<std::string>> namedWork(QThread*& voidWorker)
{
    // A 64-character string is copied into each lambda, so each capture owns memory that must be
    // released once the work is done.
    const std::string name(64, 'x');
    auto record = [&voidWorker, name] { voidWorker = QThread::currentThread(); };
    // The work is passed as a named lvalue rather than a temporary lambda, as the comment above
    // requires.
    co_await inBackground(record);
    auto build = [name] { return std::make_unique<std::string>(name + " label"); };
    // The result is a move-only unique_ptr, so it can only be moved out of the worker, never
    // copied.
    auto built = co_await inBackground(build);
    co_return built;
}

TEST(InBackgroundTest, NamedVoidAndMoveOnlyWork_RunOnWorkerAndHandBackResult)
{
    QThread* voidWorker = nullptr;
    const auto result = QCoro::waitFor(namedWork(voidWorker));
    EXPECT_NE(voidWorker, nullptr);
    EXPECT_NE(voidWorker, mainThread());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*result, std::string(64, 'x') + " label");
}

} // namespace
} // namespace postwick::gui
