// Sign-in pages that stop answering for good (a script of their own that never lets go): the
// sign-in ends at its limit with its message, and the next one goes through without a restart.
// Against the portal stand-in's misbehaving pages over HTTPS.
#include <chrono>
#include <string>

#include <QElapsedTimer>

#include "support/gui/AppStateFixture.h"

// Readable failures: gtest finds the printer next to QString.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace postwick::gui::state::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds PollInterval{50};

class SignInSilenceTest : public AppStateFixture {
protected:
    SignInSilenceTest() { state->setTimings(roomy()); }

    // Generous for the good pages of a sanitizer build on a busy machine; a silent page uses
    // every second of its limit, so the tests shorten that one.
    [[nodiscard]] static state::AppState::Timings roomy()
    {
        state::AppState::Timings timings;
        timings.reachTimeout = 5s;
        timings.loginPageTimeout = 20s;
        timings.signedInTimeout = 20s;
        timings.pollInterval = PollInterval;
        return timings;
    }

    // Signs in and says how long it took.
    std::chrono::milliseconds timedSignIn(const QString& password, bool remember)
    {
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(signInAndWait(User, password, remember));
        return std::chrono::milliseconds(timer.elapsed());
    }

    void expectSignedInNow()
    {
        portalVariant("");
        ASSERT_TRUE(signInAndWait(User, Password, false));
        EXPECT_EQ(state->loginError(), std::nullopt);
        EXPECT_EQ(state->flow(), state::AppFlow::Main);
    }
};

TEST_F(SignInSilenceTest, SignIn_SubmitHandlerNeverReturns_MessageAtItsLimitSavedSignInKeptNextSignInWorks)
{
    // Saved from an earlier run: a page that never answered has not refused the password.
    keychain.set(User.toStdString(), "quillon.username");
    keychain.set(Password.toStdString(), "quillon.password");
    settings.setValue("quillon.remember", true);
    state::AppState::Timings timings = roomy();
    timings.signedInTimeout = 3s;
    state->setTimings(timings);
    portalVariant("stuck-on-submit");

    const auto took = timedSignIn(Password, true);
    EXPECT_EQ(
        state->loginError(),
        QStringLiteral("Quillon didn't answer — the sign-in got no reply within 3 seconds. Try again in a moment."));
    EXPECT_FALSE(state->loginBusy());
    EXPECT_EQ(state->flow(), state::AppFlow::Login);
    // Filling and the page after it had the signed-in page's limit; the whole sign-in its sum.
    EXPECT_GE(took, 3s);
    EXPECT_LT(took, timings.reachTimeout + timings.loginPageTimeout + timings.signedInTimeout);
    // Nothing saved was taken away.
    EXPECT_EQ(secret("quillon.password"), Password.toStdString());
    EXPECT_EQ(settings.boolValue("quillon.remember"), true);
    EXPECT_EQ(errorEntries(), 0u);

    state->setTimings(roomy());
    expectSignedInNow();
}

TEST_F(SignInSilenceTest, SignIn_LoginPageStuckAfterLoading_SlowPageMessageNextSignInWorks)
{
    state::AppState::Timings timings = roomy();
    timings.loginPageTimeout = 3s;
    state->setTimings(timings);
    portalVariant("stuck");
    const auto took = timedSignIn(Password, false);
    EXPECT_EQ(state->loginError(), QStringLiteral("Quillon is responding slowly — the login page didn't load after "
                                                  "40 seconds. Try again in a moment."));
    EXPECT_LT(took, timings.reachTimeout + timings.loginPageTimeout + timings.signedInTimeout);

    state->setTimings(roomy());
    expectSignedInNow();
}

} // namespace
} // namespace postwick::gui::state::testing
