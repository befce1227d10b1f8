/*
 * Builds small zip archives in memory and checks looking up their entries by name, and that bytes
 * which are no complete zip give a null archive.
 */
#include "ui/toolkit/skin_archive.h"

#include "support/ui_test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(SkinArchiveTest, FindsEntriesWithoutRegardToCaseOrSlashKind) {
    const auto archive = SkinArchive::FromBytes(
        testing_support::zipEntries({{"ReleaseDlg.xml", "<Window/>"}, {"Images/Blue.png", "png"}}));
    // The reads below go through this pointer, so the test stops here on null.
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->Read("releasedlg.XML"), "<Window/>");
    EXPECT_EQ(archive->Read("images\\blue.png"), "png");
    EXPECT_EQ(archive->Read("/Images/Blue.png"), "png");
    EXPECT_FALSE(archive->Read("Images/Brown.png"));
    EXPECT_FALSE(archive->Read(""));
    EXPECT_EQ(archive->Names().size(), 2u);
}

TEST(SkinArchiveTest, RefusesWhatIsNotAZip) {
    EXPECT_EQ(SkinArchive::FromBytes(""), nullptr);
    EXPECT_EQ(SkinArchive::FromBytes("PK\x03\x04 but not really a zip"), nullptr);
    // A zip keeps its directory at the end, so half the file still starts correctly but has lost
    // it.
    std::string truncated = testing_support::zipEntries({{"a.xml", std::string(1000, 'a')}});
    truncated.resize(truncated.size() / 2);
    EXPECT_EQ(SkinArchive::FromBytes(truncated), nullptr);
}

}  // namespace
