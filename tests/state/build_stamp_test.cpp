#include "state/build_stamp.h"

#include "state/link_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Switches the process's time zone for one test and restores it afterwards.
class BuildStampTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) {
            savedTz_ = tz;
        }
    }

    void TearDown() override {
        if (savedTz_) {
            setenv("TZ", savedTz_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    static void useTimeZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    std::optional<std::string> savedTz_;
};

// 2022-03-05 08:07:06 UTC and 2021-12-31 23:59:59 UTC.
constexpr std::time_t kMarchLink = 1646467626;
constexpr std::time_t kYearEndLink = 1640995199;

TEST_F(BuildStampTest, FormatsTheLinkTimeInTheCurrentTimeZone) {
    struct Case {
        std::time_t linkTime;
        const char* tz;  // POSIX rules, so the test needs no time zone database
        std::uint64_t stamp;
    };
    const Case cases[] = {
        {kMarchLink, "UTC0", 20220305080706},
        {kMarchLink, "CST-8", 20220305160706},    // same link, another zone
        {kMarchLink, "<-10>10", 20220304220706},  // the day before
        {kYearEndLink, "UTC0", 20211231235959},
        {kYearEndLink, "CST-8", 20220101075959},  // the next year, month 1
        {0, "UTC0", 19700101000000},
    };
    for (const Case& c : cases) {
        useTimeZone(c.tz);
        EXPECT_EQ(formatBuildStamp(c.linkTime), c.stamp) << c.tz << " " << c.linkTime;
    }
}

TEST_F(BuildStampTest, TheEmbeddedLinkTimeIsInSecondsAndNotInTheFuture) {
    const std::time_t linked = embeddedLinkTime();
    EXPECT_GT(linked, 0);
    EXPECT_LE(linked, std::time(nullptr));
    useTimeZone("UTC0");
    EXPECT_EQ(computeBuildStamp(), formatBuildStamp(linked));
    EXPECT_EQ(std::to_string(computeBuildStamp()).size(), 14u);
}

}  // namespace
