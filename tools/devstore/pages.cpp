/*
 * Builds complete HTML pages as strings, with the style inlined so that a page needs no further
 * request. paymentPage and plainPage assemble a body and pass it to page, which adds the frame.
 * Text is escaped once, at the point where it enters the markup, because page and row insert their
 * content argument as it is.
 */
#include "devstore/pages.h"

#include <cstdio>

namespace devstore {

namespace {

// The price and paid classes are used by the spans in paymentPage; rename them in both places.
constexpr const char* kStyle =
    "body{background:#17181C;color:#E8E8EA;font-family:sans-serif;margin:0;display:flex;justify-content:"
    "center}"
    "main{background:#202126;margin:48px 16px;padding:24px "
    "32px;border-radius:12px;max-width:480px;width:100%}"
    "h1{font-size:20px;margin:0 0 16px}p,td{font-size:14px}td:first-child{color:#9A9CA3;padding-right:16px}"
    ".price{color:#FF6B4A}.paid{color:#FFCE47}"
    "button{background:#3D7BF7;color:#fff;border:0;border-radius:6px;padding:10px 28px;font-size:14px;"
    "cursor:pointer;margin-top:16px}button:hover{background:#5A8FF8}";

// The title is escaped here, but content must already be finished HTML, with any outside text in
// it escaped by the caller.
std::string page(std::string_view title, const std::string& content) {
    std::string html = "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>";
    html += escapeHtml(title);
    html += "</title><style>";
    html += kStyle;
    html += "</style></head><body><main><h1>";
    html += escapeHtml(title);
    html += "</h1>";
    html += content;
    html += "</main></body></html>";
    return html;
}

// Only the label is escaped, which lets valueHtml carry tags such as the price span.
std::string row(std::string_view label, const std::string& valueHtml) {
    return "<tr><td>" + escapeHtml(label) + "</td><td>" + valueHtml + "</td></tr>";
}

const char* statusText(int status) {
    switch (status) {
        case 2:
            return "已支付";
        case 1:
            return "已扫码，等待支付";
        // Any status other than 1 or 2 reads as unpaid.
        default:
            return "未支付";
    }
}

}  // namespace

// Both quote characters are replaced as well, so the result also fits inside a quoted attribute,
// as in the form's action. Bytes of multibyte UTF-8 characters pass through unchanged. Applying it
// twice shows in the page: "<" becomes "&lt;", then "&amp;lt;".
std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string paymentPage(const StoredOrder& order, std::string_view note) {
    // The description is gathered as raw text and escaped as a whole in its row. Game A, version B
    // and plugin C give "A B + C"; a version named like its game is left out.
    std::string what = order.game.name;
    if (!order.version.name.empty() && order.version.name != order.game.name)
        what += " " + order.version.name;
    for (const auto& p : order.plugins)
        what += " + " + p.name;
    char price[32];
    // Two decimals are always shown, so 18.5 prints as ¥18.50; snprintf cuts off anything beyond
    // the buffer.
    std::snprintf(price, sizeof price, "¥%0.2f", order.price);

    std::string content;
    if (!note.empty())
        content += "<p>" + escapeHtml(note) + "</p>";
    content += "<table>";
    content += row("订单号", escapeHtml(order.order));
    content += row("商品", escapeHtml(what));
    content += row("金额", "<span class=\"price\">" + escapeHtml(price) + "</span>");
    content += row("支付方式", order.payby == 1 ? "支付宝" : "微信支付");
    content += row("状态", std::string(order.status == 2 ? "<span class=\"paid\">" : "<span>") +
                               statusText(order.status) + "</span>");
    content += row("下单时间", escapeHtml(order.createdAt));
    if (!order.paidAt.empty())
        content += row("支付时间", escapeHtml(order.paidAt));
    content += "</table>";
    // A paid order gets no button; for any other status the form posts to the order's own confirm
    // path.
    if (order.status != 2) {
        content += "<form method=\"post\" action=\"/pay/" + escapeHtml(order.order) +
                   "/confirm\"><button type=\"submit\">确认支付</button></form>";
    }
    return page("模拟支付", content);
}

std::string plainPage(std::string_view title, std::string_view text) {
    return page(title, "<p>" + escapeHtml(text) + "</p>");
}

}  // namespace devstore
