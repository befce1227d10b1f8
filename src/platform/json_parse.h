#pragma once

#include "platform/rapidjson_config.h"

#include <cstdint>

// Parses JSON from `stream` into `doc` with RapidJSON's iterative parser, whose state lives on the heap,
// and refuses nesting deeper than `maxDepth`: such input ends with RapidJSON's own "Terminate parsing
// due to Handler error.". No input, however deep, can exhaust the stack.
template <typename Stream>
rapidjson::ParseResult parseDepthLimited(rapidjson::Document& doc, Stream& stream, int maxDepth);

namespace json_parse_detail {

// Forwards the parser's events to the document, counting nesting on the way.
class DepthLimitedHandler {
public:
    DepthLimitedHandler(rapidjson::Document& doc, int maxDepth) : doc_(doc), maxDepth_(maxDepth) {}

    bool Null() { return doc_.Null(); }
    bool Bool(bool b) { return doc_.Bool(b); }
    bool Int(int i) { return doc_.Int(i); }
    bool Uint(unsigned u) { return doc_.Uint(u); }
    bool Int64(int64_t i) { return doc_.Int64(i); }
    bool Uint64(uint64_t u) { return doc_.Uint64(u); }
    bool Double(double d) { return doc_.Double(d); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return doc_.RawNumber(s, n, copy); }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return doc_.String(s, n, copy); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return doc_.Key(s, n, copy); }
    bool StartObject() { return ++depth_ <= maxDepth_ && doc_.StartObject(); }
    bool EndObject(rapidjson::SizeType n) {
        --depth_;
        return doc_.EndObject(n);
    }
    bool StartArray() { return ++depth_ <= maxDepth_ && doc_.StartArray(); }
    bool EndArray(rapidjson::SizeType n) {
        --depth_;
        return doc_.EndArray(n);
    }

private:
    rapidjson::Document& doc_;
    int maxDepth_;
    int depth_ = 0;
};

}  // namespace json_parse_detail

template <typename Stream>
rapidjson::ParseResult parseDepthLimited(rapidjson::Document& doc, Stream& stream, int maxDepth) {
    rapidjson::ParseResult result;
    auto generate = [&](rapidjson::Document& target) {
        json_parse_detail::DepthLimitedHandler handler(target, maxDepth);
        rapidjson::Reader reader;
        result =
            reader.Parse<rapidjson::kParseDefaultFlags | rapidjson::kParseIterativeFlag>(stream, handler);
        return !result.IsError();
    };
    doc.Populate(generate);
    return result;
}
