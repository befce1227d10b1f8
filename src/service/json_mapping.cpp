/*
 * Parses JSON text and gives access to it through decoders that remember where they are in the
 * document. The root decoder owns the parsed document; child and element return decoders that
 * point into it and back to their parent. When a step does not fit the data, fail follows those
 * links to name the exact place in the exception. A parent must therefore outlive the decoders
 * taken from it.
 */
#include "service/json_mapping.h"

#include "platform/json_parse.h"

#include <cstring>
#include <sstream>

namespace json {

// Picks the JSON key for a member: the "json:" entry of the alias first, then an entry without a
// colon, then the name itself. With the alias "uid json:id,omitempty" the key is "id". A later
// entry of the same kind replaces an earlier one, and an empty result falls through to the next
// choice.
std::string resolveKey(const char* name, const char* alias) {
    if (!alias || !*alias) {
        return name;
    }
    std::optional<std::string> forJson;
    std::optional<std::string> byDefault;
    std::istringstream entries(alias);
    std::string entry;
    while (std::getline(entries, entry, ' ')) {
        if (entry.empty()) {
            continue;
        }
        const size_t colon = entry.find(':');
        if (colon == std::string::npos) {
            byDefault = entry;
            continue;
        }
        if (entry.compare(0, colon, "json") == 0) {
            // Flags after the name ("json:name,omitempty,size@4") do not change the key.
            std::string rest = entry.substr(colon + 1);
            forJson = rest.substr(0, rest.find(','));
        }
    }
    if (forJson && !forJson->empty()) {
        return *forJson;
    }
    if (byDefault && !byDefault->empty()) {
        return *byDefault;
    }
    return name;
}

namespace {

// Deeper than any reply of the service, and shallow enough that nothing walking the document can
// run out of stack.
constexpr int kMaxDepth = 256;

}  // namespace

JsonDecoder::JsonDecoder(const std::string& text) : JsonDecoder(text.c_str()) {}

JsonDecoder::JsonDecoder(const char* text) : key_(""), hasKey_(true), document_(new rapidjson::Document) {
    rapidjson::StringStream stream(text);
    const rapidjson::ParseResult result = parseDepthLimited(*document_, stream, kMaxDepth);
    if (result.IsError()) {
        const size_t offset = result.Offset();
        const size_t length = std::strlen(text);
        // Quotes at most 32 bytes from the place of the error: an offset of 30 in a text of 40
        // bytes shows the last 10, and an error at the end shows none.
        const size_t shown = offset < length ? std::min<size_t>(32, length - offset) : 0;
        std::string message = "Parse json string fail. err=";
        message += rapidjson::GetParseError_En(result.Code());
        message += ". offset=";
        message.append(text + std::min(offset, length), shown);
        throw Error(message);
    }
    value_ = document_.get();
}

JsonDecoder::~JsonDecoder() = default;

std::optional<JsonDecoder> JsonDecoder::child(std::string_view key) const {
    if (!value_ || !value_->IsObject()) {
        fail("not object", key);
    }
    const rapidjson::Value* v = member(key);
    if (!v) {
        return std::nullopt;
    }
    // The index -1 marks a value reached by key, which fail tells apart from an array element.
    return JsonDecoder(this, key, true, -1, v);
}

void JsonDecoder::requirePresent(std::string_view key) const {
    if (!value_ || !value_->IsObject()) {
        fail("not object", key);
    }
    const rapidjson::Value name(
        rapidjson::StringRef(key.data(), static_cast<rapidjson::SizeType>(key.size())));
    // Looks only for the key, so a member whose value is null counts as present.
    if (value_->FindMember(name) == value_->MemberEnd()) {
        fail("mandatory key not found", key);
    }
}

JsonDecoder JsonDecoder::element(size_t i) const {
    if (!value_ || !value_->IsArray()) {
        fail("not array");
    }
    if (i >= value_->Size()) {
        fail("Out of index");
    }
    return JsonDecoder(this, {}, false, static_cast<int>(i), &(*value_)[static_cast<rapidjson::SizeType>(i)]);
}

// Always throws. For the missing key "price" in the third element of "items", the path reads
// "items[2].price".
void JsonDecoder::fail(const char* text, std::optional<std::string_view> key) const {
    std::vector<std::string> segments;
    for (const JsonDecoder* c = this; c; c = c->parent_) {
        if (!c->parent_) {
            break;  // the root adds nothing
        }
        if (c->index_ >= 0 && !c->hasKey_) {
            segments.push_back("[" + std::to_string(c->index_) + "]");
        } else if (c->hasKey_) {
            // A child of the root gets no leading dot, so the path does not begin with one.
            std::string segment = c->parent_->parent_ ? "." : "";
            segment.append(c->key_);
            segments.push_back(std::move(segment));
        }
    }
    std::string path;
    // The segments were gathered from the innermost outwards, so they are joined in reverse.
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        path += *it;
    }
    if (key) {
        if (!path.empty()) {
            path += '.';
        }
        path.append(*key);
    }
    std::string message = text;
    message += ". (path:";
    message += path;
    message += ')';
    throw Error(message);
}

}  // namespace json
