/*
 * Tests LibsecretSecretStore in two settings. First, with the session bus pointed at a path that
 * does not exist and every home folder moved into a temporary one, reads must give nothing, and
 * writes and removes must throw without echoing the secret. All of that must happen within
 * seconds, and nothing may be written to disk. Second, the fixture's tests run only when
 * POSTWICK_REAL_KEYRING is set; they clear both test accounts first and count stored items
 * directly through libsecret. Those tests check replacement, removal, empty values, a NUL byte and
 * concurrent reads.
 */
#include "core/platform/LibsecretSecretStore.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include "core/Error.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

namespace postwick::platform {
namespace {

namespace fs = std::filesystem;
using postwick::test::ScopedEnvironment;
using postwick::test::TemporaryDirectory;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(LibsecretSecretStoreTest, NoSecretServiceBus_FailsQuicklyAndWritesNoFile)
{
    TemporaryDirectory home;
    // Moving the bus and every XDG folder into the empty temporary home means any file written in
    // place of the keyring would land there, where the final is_empty check sees it.
    const ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    const ScopedEnvironment homeVariable("HOME", home.path().c_str());
    const ScopedEnvironment data("XDG_DATA_HOME", (home / "data").c_str());
    const ScopedEnvironment config("XDG_CONFIG_HOME", (home / "config").c_str());
    const ScopedEnvironment cache("XDG_CACHE_HOME", (home / "cache").c_str());
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", (home / "runtime").c_str());

    LibsecretSecretStore store;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(store.read("quillon.password"), std::nullopt);
    try {
        store.write("quillon.password", "hunter2-secret");
        ADD_FAILURE() << "a write without a keyring was reported as done";
    }
    catch (const SystemError& error) {
        // The error text must name the account but must not contain the secret value.
        EXPECT_THAT(error.what(), Not(HasSubstr("hunter2-secret")));
        EXPECT_THAT(error.what(), HasSubstr("quillon.password"));
    }
    EXPECT_THROW(store.remove("quillon.password"), SystemError);
    // Told at once, not after a bus time-out of 25 s (a busy machine adds seconds).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));

    EXPECT_TRUE(fs::is_empty(home.path())) << "something was written in place of the keyring";
}

// These run only inside the wrapper that starts a real gnome-keyring (see CMakeLists.txt).
class LibsecretRealKeyringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("POSTWICK_REAL_KEYRING") == nullptr) {
            GTEST_SKIP() << "needs the gnome-keyring wrapper";
        }
        for (const char* account : {"shippo.token.Test Mode", "shippo.token.Live Mode"}) {
            // Setup removes both accounts even when they hold nothing, which relies on removing an
            // absent item not throwing.
            m_store.remove(account);
        }
    }

    // How many items the keyring holds for the account, whatever their other attributes.
    static int itemsFor(const std::string& account)
    {
        // The search uses only the service and account attributes, so items that differ in other
        // attributes are counted too. SECRET_SEARCH_ALL returns every match rather than just one.
        GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
        // The table stores the pointers as given and has no free functions, so the strings must
        // outlive the search; account's c_str() stays valid until this function returns.
        g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>("com.northvale.postwick"));
        g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
        GError* error = nullptr;
        GList* items = secret_service_search_sync(nullptr, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, &error);
        g_hash_table_unref(attributes);
        EXPECT_EQ(error, nullptr);
        if (error != nullptr) {
            g_error_free(error);
        }
        const int count = static_cast<int>(g_list_length(items));
        // Each found item is a GObject reference, dropped with g_object_unref as the list is
        // freed.
        g_list_free_full(items, g_object_unref);
        return count;
    }

    LibsecretSecretStore m_store;
};

TEST_F(LibsecretRealKeyringTest, WriteReadReplaceRemove)
{
    const std::string test = "shippo.token.Test Mode";
    const std::string live = "shippo.token.Live Mode";
    EXPECT_EQ(m_store.read(test), std::nullopt);

    m_store.write(test, "first");
    // This value holds quotes, a backslash, a newline and non-ASCII text, to show that values come
    // back unaltered and that writing one account leaves the other alone.
    m_store.write(live, "p\"a\\ss\nwörd ✓");
    m_store.write(test, "second");
    EXPECT_EQ(m_store.read(test), "second");
    EXPECT_EQ(m_store.read(live), "p\"a\\ss\nwörd ✓");
    EXPECT_EQ(itemsFor(test), 1) << "a write must replace the item, not add one";

    // Writing an empty value is expected to delete the item, so the read gives nullopt, the count
    // drops to 0, and a later remove of the absent item must not throw.
    m_store.write(test, "");
    EXPECT_EQ(m_store.read(test), std::nullopt);
    EXPECT_EQ(itemsFor(test), 0);
    EXPECT_NO_THROW(m_store.remove(test));

    m_store.remove(live);
    EXPECT_EQ(m_store.read(live), std::nullopt);
    // A value with an embedded NUL byte must be refused with SystemError.
    EXPECT_THROW(m_store.write(live, std::string("a\0b", 3)), SystemError);
}

TEST_F(LibsecretRealKeyringTest, Read_FromSeveralThreadsAtOnce)
{
    m_store.write("shippo.token.Live Mode", "token");
    std::vector<std::future<std::optional<std::string>>> reads;
    // Eight reads started on their own threads at once must each see the same stored value.
    for (int i = 0; i < 8; ++i) {
        reads.push_back(std::async(std::launch::async, [this] { return m_store.read("shippo.token.Live Mode"); }));
    }
    for (auto& read : reads) {
        EXPECT_EQ(read.get(), "token");
    }
}

} // namespace
} // namespace postwick::platform
