// Linked into every test binary: before the first test runs, makes sure the test sees
// the temporary home that tests/support/run-test.sh made for it. A test binary started
// by hand would otherwise read and write the user's own settings, servers and keyring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

class PrivateHome final : public testing::Environment {
public:
    void SetUp() override {
        const char* root = std::getenv("TEST_ROOT");
        ASSERT_TRUE(root && *root)
            << "not started through tests/support/run-test.sh (or ctest): no TEST_ROOT, so "
               "the tests would use the real home; nothing was run";
        const std::string inside = std::string(root) + '/';
        for (const char* name :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const char* value = std::getenv(name);
            ASSERT_TRUE(value && std::string(value).starts_with(inside))
                << name << " is " << (value ? value : "unset") << ", outside " << root
                << ": the tests would use the real one; nothing was run";
        }
    }
};

// GoogleTest takes the environment over and deletes it at exit.
[[maybe_unused]] testing::Environment* const registered =
    testing::AddGlobalTestEnvironment(std::make_unique<PrivateHome>().release());

} // namespace
