#pragma once

#include "platform/rapidjson_config.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// Typed records to and from the service's JSON.
//
// A record lists its fields once, in a static `jsonFields()`, and that order is used for decoding and
// encoding alike:
//
//     struct GameItem {
//         int32_t id = 0;
//         std::string product;
//         static constexpr auto jsonFields() {
//             return std::tuple{json::field("id", &GameItem::id), json::field("product",
//             &GameItem::product)};
//         }
//     };
//
// Decoding is lenient about which keys are present and strict about the type of each present value.
// Every problem raises `json::Error` with the path of the offending key.
namespace json {

// Mandatory flag and alias text. An alias text is a list of entries separated by single spaces:
// "name" is the default alias, "format:name[,flag[,flag@value]...]" the alias for one format.
struct FieldTag {
    bool mandatory = false;
    const char* alias = nullptr;
};

enum class Kind { Integer, Short, Long, Boolean, Real, Text, Record, Array };

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

template <typename T>
concept Record = requires {
    T::jsonFields();
};

template <typename T>
constexpr Kind kindOf() {
    if constexpr (std::is_same_v<T, int32_t>) {
        return Kind::Integer;
    } else if constexpr (std::is_same_v<T, int16_t>) {
        return Kind::Short;
    } else if constexpr (std::is_same_v<T, bool>) {
        return Kind::Boolean;
    } else if constexpr (std::is_same_v<T, float>) {
        return Kind::Real;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return Kind::Text;
    } else if constexpr (IsVector<T>::value) {
        return Kind::Array;
    } else {
        static_assert(Record<T>, "field type has no JSON mapping");
        return Kind::Record;
    }
}

template <typename Owner, typename Member, Kind K>
struct Field {
    using OwnerType = Owner;
    using MemberType = Member;
    static constexpr Kind kind = K;

    const char* name;
    Member Owner::*member;
    FieldTag tag;
};

template <typename Owner, typename Member>
constexpr auto field(const char* name, Member Owner::*member, FieldTag tag = {}) {
    return Field<Owner, Member, kindOf<Member>()>{name, member, tag};
}

// A 32-bit field that accepts any integer of the 64-bit range and keeps its low 32 bits.
template <typename Owner>
constexpr auto longField(const char* name, int32_t Owner::*member, FieldTag tag = {}) {
    return Field<Owner, int32_t, Kind::Long>{name, member, tag};
}

// The key a field is read from and written to: the alias of the "json" format, else the default
// alias, else the field's own name.
std::string resolveKey(const char* name, const char* alias);

// The resolved keys of a record's fields, worked out once per record type. The static's
// initialisation is guarded, so threads racing on a record's first use see one table.
template <Record R>
const auto& keysOf() {
    static const auto keys = std::apply(
        [](const auto&... f) {
            return std::array<std::string, sizeof...(f)>{resolveKey(f.name, f.tag.alias)...};
        },
        R::jsonFields());
    return keys;
}

// One JSON value and where it sits: its parent, the key it was found under and its array index.
// Child contexts point into the root's document and must not outlive their parent.
class JsonDecoder {
public:
    // Parses `text` up to its first zero byte; raises the parse error.
    explicit JsonDecoder(const std::string& text);
    explicit JsonDecoder(const char* text);

    JsonDecoder(const JsonDecoder* parent, std::string_view key, bool hasKey, int index,
                const rapidjson::Value* value)
        : parent_(parent), key_(key), hasKey_(hasKey), index_(index), value_(value) {}

    JsonDecoder(JsonDecoder&&) = default;
    JsonDecoder(const JsonDecoder&) = delete;
    JsonDecoder& operator=(const JsonDecoder&) = delete;
    ~JsonDecoder();

    const rapidjson::Value* value() const { return value_; }
    const JsonDecoder* parent() const { return parent_; }
    int index() const { return index_; }

    // The member's value; nullptr when it is absent, and also when it is null (then `isNull` is set).
    const rapidjson::Value* member(std::string_view key, bool* isNull = nullptr) const;
    // The context of a member; empty when it is absent or null.
    std::optional<JsonDecoder> child(std::string_view key) const;
    // The context of element i; raises "not array" or "Out of index".
    JsonDecoder element(size_t i) const;

    // Raises `text` with this context's path and, when given, `key` at its end.
    [[noreturn]] void fail(const char* text, std::optional<std::string_view> key = std::nullopt) const;

    template <Record R>
    void decode(R& record) const;

private:
    // Raises "not object" or "mandatory key not found" unless the key is present.
    void requirePresent(std::string_view key) const;
    template <typename F, typename R>
    void decodeField(const F& f, const std::string& key, R& record) const;
    template <typename T>
    void decodeArray(std::vector<T>& out, std::string_view key) const;
    template <Kind K, typename T>
    void decodeScalar(const rapidjson::Value& v, T& out, std::optional<std::string_view> key) const;

    const JsonDecoder* parent_ = nullptr;
    std::string_view key_;
    bool hasKey_ = true;
    int index_ = -1;
    const rapidjson::Value* value_ = nullptr;
    std::unique_ptr<rapidjson::Document> document_;
};

// Decodes `text` into `record` in place: fields the text does not mention keep their values.
template <Record R>
void decode(const std::string& text, R& record) {
    JsonDecoder root(text);
    root.decode(record);
}

// ---- decoding ----

inline const rapidjson::Value* JsonDecoder::member(std::string_view key, bool* isNull) const {
    if (!value_ || !value_->IsObject()) {
        raiseAssertion("IsObject()");
    }
    const rapidjson::Value name(
        rapidjson::StringRef(key.data(), static_cast<rapidjson::SizeType>(key.size())));
    auto it = value_->FindMember(name);
    if (it == value_->MemberEnd()) {
        return nullptr;
    }
    if (it->value.IsNull()) {
        if (isNull) {
            *isNull = true;
        }
        return nullptr;
    }
    return &it->value;
}

template <Kind K, typename T>
void JsonDecoder::decodeScalar(const rapidjson::Value& v, T& out, std::optional<std::string_view> key) const {
    if constexpr (K == Kind::Integer) {
        if (!v.IsInt())
            fail("type unmatch", key);
        out = v.GetInt();
    } else if constexpr (K == Kind::Short) {
        if (!v.IsInt())
            fail("type unmatch", key);
        out = static_cast<int16_t>(v.GetInt());
    } else if constexpr (K == Kind::Long) {
        if (!v.IsInt64())
            fail("type unmatch", key);
        out = static_cast<int32_t>(v.GetInt64());
    } else if constexpr (K == Kind::Boolean) {
        if (v.IsBool()) {
            out = v.GetBool();
        } else if (v.IsInt64()) {
            out = v.GetInt64() != 0;
        } else {
            fail("wish bool, but not bool or int", key);
        }
    } else if constexpr (K == Kind::Real) {
        // Past the float's range is a mismatch like an integer past int's: no price becomes infinite.
        if (!v.IsNumber() || std::fabs(v.GetDouble()) > std::numeric_limits<float>::max())
            fail("type unmatch", key);
        out = static_cast<float>(v.GetDouble());
    } else if constexpr (K == Kind::Text) {
        if (!v.IsString())
            fail("type unmatch", key);
        out.assign(v.GetString(), v.GetStringLength());
    }
}

template <typename T>
void JsonDecoder::decodeArray(std::vector<T>& out, std::string_view key) const {
    static_assert(!IsVector<T>::value, "arrays of arrays have no JSON mapping");
    std::optional<JsonDecoder> arr = child(key);
    if (!arr) {
        return;
    }
    const rapidjson::Value& v = *arr->value_;
    const size_t n = v.IsArray() ? v.Size() : 0;
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
        JsonDecoder item(&*arr, {}, false, static_cast<int>(i), &v[static_cast<rapidjson::SizeType>(i)]);
        if constexpr (Record<T>) {
            item.decode(out[i]);
        } else {
            const rapidjson::Value& e = *item.value_;
            if (e.IsNull()) {
                if constexpr (kindOf<T>() != Kind::Text) {
                    out[i] = T{};
                }
            } else {
                item.decodeScalar<kindOf<T>()>(e, out[i], std::nullopt);
            }
        }
    }
}

template <typename F, typename R>
void JsonDecoder::decodeField(const F& f, const std::string& key, R& record) const {
    auto& out = record.*(f.member);
    if constexpr (F::kind == Kind::Record || F::kind == Kind::Array) {
        if (f.tag.mandatory) {
            requirePresent(key);
        }
        if constexpr (F::kind == Kind::Record) {
            if (std::optional<JsonDecoder> sub = child(key)) {
                sub->decode(out);
            }
        } else {
            decodeArray(out, key);
        }
    } else {
        bool isNull = false;
        const rapidjson::Value* v = member(key, &isNull);
        if (!v) {
            if (isNull) {
                if constexpr (F::kind != Kind::Text) {
                    out = {};
                }
            } else if (f.tag.mandatory) {
                fail("mandatory key not found", key);
            }
            return;
        }
        decodeScalar<F::kind>(*v, out, key);
    }
}

template <Record R>
void JsonDecoder::decode(R& record) const {
    const auto& keys = keysOf<R>();
    std::apply(
        [&](const auto&... f) {
            size_t i = 0;
            (decodeField(f, keys[i++], record), ...);
        },
        R::jsonFields());
}

// ---- encoding ----

// Writes records as compact JSON: no spaces, no line breaks, keys in declaration order.
class JsonEncoder {
public:
    JsonEncoder() : writer_(buffer_) {}

    template <Record R>
    std::string encode(const R& record) {
        writeRecord(record);
        return std::string(buffer_.GetString(), buffer_.GetSize());
    }

private:
    template <Record R>
    void writeRecord(const R& record) {
        const auto& keys = keysOf<R>();
        writer_.StartObject();
        std::apply(
            [&](const auto&... f) {
                size_t i = 0;
                ((writer_.Key(keys[i].data(), static_cast<rapidjson::SizeType>(keys[i].size())), ++i,
                  writeValue<std::remove_cvref_t<decltype(f)>::kind>(record.*(f.member))),
                 ...);
            },
            R::jsonFields());
        writer_.EndObject();
    }

    template <Kind K, typename T>
    void writeValue(const T& v) {
        if constexpr (K == Kind::Integer || K == Kind::Short || K == Kind::Long) {
            writer_.Int(v);
        } else if constexpr (K == Kind::Boolean) {
            writer_.Bool(v);
        } else if constexpr (K == Kind::Real) {
            writer_.Double(static_cast<double>(v));
        } else if constexpr (K == Kind::Text) {
            writer_.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
        } else if constexpr (K == Kind::Record) {
            writeRecord(v);
        } else {
            writer_.StartArray();
            for (const auto& e : v) {
                writeValue<kindOf<typename T::value_type>()>(e);
            }
            writer_.EndArray(static_cast<rapidjson::SizeType>(v.size()));
        }
    }

    rapidjson::StringBuffer buffer_;
    rapidjson::Writer<rapidjson::StringBuffer> writer_;
};

template <Record R>
std::string encode(const R& record) {
    return JsonEncoder().encode(record);
}

}  // namespace json
