/*
 * Checks the temporary names derived from a file name: temporaryStem gives the stem, and the
 * engine's endings go after it. The first test takes names on both sides of the length where the
 * stem stops being the name itself; the second starts from finished names and maps them back to
 * their part file.
 */
#include "xldl/xl_names.h"
#include "xldl/xl_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::string repeated(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Every name the engine may be given has temporary names that a folder keeps, that a later run finds
// again, and that are no other name's.
TEST(TemporaryNames, FitInAFolderStayTheSameAndBelongToOneNameEach) {
    struct Case {
        const char* what;
        std::string name;
        bool keptAsItIs;
    };
    // The longest ending, .part.state.new, has 15 bytes: 240 + 15 = 255 still fits, 241 + 15 = 256
    // does not. The multi-byte names have 85 * 3 = 255 and 1 + 63 * 4 + 1 = 254 bytes.
    const std::vector<Case> cases = {
        {"short", "game.zip", true},
        {"as long as still fits", std::string(240, 'n'), true},
        {"one byte longer", std::string(241, 'n'), false},
        {"250 bytes", std::string(250, 'n'), false},
        {"the longest", std::string(255, 'n'), false},
        {"the longest, another last byte", std::string(254, 'n') + "m", false},
        {"three-byte characters", repeated("名", 85), false},
        {"four-byte characters after one byte", "a" + repeated("😀", 63) + "b", false},
    };
    std::set<std::string> stems;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.name.size(), xldl::kMaxFileNameBytes);
        const std::string stem = xldl::temporaryStem(c.name);
        EXPECT_EQ(stem == c.name, c.keptAsItIs);
        EXPECT_EQ(xldl::temporaryStem(c.name), stem);
        // The set spans the whole table, so long names that differ only in their last byte, which
        // a plain cut would merge, must get different stems.
        EXPECT_TRUE(stems.insert(stem).second) << "another name has the stem " << stem;
        for (const auto suffix : xldl::kTemporarySuffixes) {
            EXPECT_LE(stem.size() + suffix.size(), xldl::kMaxFileNameBytes);
        }
        EXPECT_EQ(xldl::partFileName(c.name), stem + ".part");
        EXPECT_EQ(xldl::partOwning(xldl::partFileName(c.name)), xldl::partFileName(c.name));
        // Cut between characters: the stem is text as much as the name is.
        XlChar field[kXlFileNameChars];
        // utf8ToField refuses invalid UTF-8, so a stem ending inside a character fails here.
        EXPECT_TRUE(xldl::utf8ToField(stem, field, kXlFileNameChars));
        if (!c.keptAsItIs) {
            EXPECT_TRUE(xldl::isTemporaryFileName(stem)) << "a shortened stem is nobody's file name";
        }
    }
    // A file named as a shortened stem reads without its ending keeps temporary names of its own.
    const std::string longest(255, 'n');
    const std::string stem = xldl::temporaryStem(longest);
    // If the stem is X.part, a file called X has X.part as its part file, while the long name's is
    // X.part.part.
    const std::string lookAlike = stem.substr(0, stem.size() - xldl::kPartSuffix.size());
    EXPECT_NE(xldl::partFileName(lookAlike), xldl::partFileName(longest));
    EXPECT_NE(xldl::temporaryStem(lookAlike), stem);
}

TEST(TemporaryNames, TheEnginesEndingsAndTheirOwners) {
    struct Case {
        std::string name;
        bool temporary;
        std::string owner;
    };
    // Endings count only in lower case and at the very end. The owner reaches to the last .part,
    // so s64m.part.part owns itself.
    const std::vector<Case> cases = {
        {"s64m.part", true, "s64m.part"},
        {"s64m.part.state", true, "s64m.part"},
        {"s64m.part.state.new", true, "s64m.part"},
        {".part", true, ".part"},
        {"s64m.part.part", true, "s64m.part.part"},
        {"s64m", false, ""},
        {"s64m.PART", false, ""},
        {"s64m.part1.rar", false, ""},
        {"s64m.partial", false, ""},
        {"s64m.state", false, ""},
        {"s64m.part.state.old", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xldl::isTemporaryFileName(c.name), c.temporary) << c.name;
        if (c.temporary) {
            EXPECT_EQ(xldl::partOwning(c.name), c.owner) << c.name;
        }
    }
}

}  // namespace
