/*
 * Runs label markup through MarkupToHtml and compares the HTML.
 */
#include "ui/toolkit/CLabelUI.h"

#include <gtest/gtest.h>

namespace {

TEST(LabelMarkupTest, BoldMarkupBecomesHtmlAndEverythingElseIsEscaped) {
    struct Case {
        const char* markup;
        const char* html;
    };
    // Only known tags are translated: {x} stays as plain text, and an unclosed {b} gets no closing
    // tag added.
    const Case cases[] = {
        {"{b}尊贵永久会员{/b}", "<b>尊贵永久会员</b>"},
        {"券后99.00，{b}永久会员{/b}", "券后99.00，<b>永久会员</b>"},
        {"a<b>&c", "a&lt;b&gt;&amp;c"},
        {"{b}unclosed", "<b>unclosed"},
        {"line{n}next", "line<br/>next"},
        {"{x}kept", "{x}kept"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MarkupToHtml(c.markup).toStdString(), c.html) << c.markup;
    }
}

}  // namespace
