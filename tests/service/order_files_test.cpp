/*
 * Checks that a files reply decodes into its record and that assignIndexes then numbers the
 * entries from 1.
 */
#include "service/order_files.h"

#include "service/service_reply.h"

#include <gtest/gtest.h>

namespace {

TEST(OrderFilesData, EveryKeyLandsInItsFieldAndFilesAreNumberedFromOne) {
    ServiceReply<OrderFilesData> reply;
    // The first entry carries an index of 9 as a decoy; it must stay 0 until assignIndexes runs.
    json::decode(R"({"code":201,"data":{"status":3,"id":12,"version":34,"files":[)"
                 R"({"index":9,"name":"n1","url":"u1","file":"f1"},{"name":"n2","url":"u2","file":"f2"}]}})",
                 reply);
    EXPECT_EQ(reply.code, 201);
    // A reference, so the checks after assignIndexes see the numbers it wrote.
    const OrderFilesData& d = reply.data;
    EXPECT_EQ(d.status, 3);
    EXPECT_EQ(d.id, 12);
    EXPECT_EQ(d.version, 34);
    ASSERT_EQ(d.files.size(), 2u);
    EXPECT_EQ(d.files[0].index, 0) << "index is not read from the reply";
    EXPECT_EQ(d.files[1].name, "n2");
    EXPECT_EQ(d.files[1].url, "u2");
    EXPECT_EQ(d.files[1].file, "f2");

    assignIndexes(reply.data);
    EXPECT_EQ(d.files[0].index, 1);
    EXPECT_EQ(d.files[1].index, 2);
}

}  // namespace
