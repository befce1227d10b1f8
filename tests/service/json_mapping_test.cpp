/*
 * Pins down how JSON text becomes a struct and back, using small structs whose jsonFields() tuples
 * tie keys to members. Most tests are tables: a helper decodes one text into a fresh struct and
 * turns either the field or the caught json::Error into a string, so values and failures are
 * compared the same way. Later tests go below the struct layer and ask a JsonDecoder directly for
 * members, children and elements. The error texts are compared almost entirely word for word, so
 * rewording a message or changing how a path is built breaks rows here.
 */
#include "service/json_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Inner {
    int32_t id = 0;
    std::string name;

    // Ties each key to a member pointer, which is all that decode and encode are given to find the
    // fields. The function is static, so the mapping belongs to the type and needs no object.
    static constexpr auto jsonFields() {
        return std::tuple{json::field("id", &Inner::id), json::field("name", &Inner::name)};
    }
};

// One field of every type, each starting away from its default so that "left unchanged" shows.
struct Sample {
    int32_t i = 7;
    int16_t s = 7;
    // Has the same C++ type as i but is mapped with longField, so it takes the whole signed 64-bit
    // range and keeps the low 32 bits.
    int32_t l = 7;
    bool b = true;
    float r = 7.5f;
    std::string t = "keep";
    Inner rec{7, "keep"};
    std::vector<Inner> items{{1, "a"}, {2, "b"}};
    std::vector<std::string> names{"x", "y"};

    static constexpr auto jsonFields() {
        // The order of this tuple is also the order in which encode writes the keys, as the
        // encoding test further down expects.
        return std::tuple{json::field("i", &Sample::i),        json::field("s", &Sample::s),
                          json::longField("l", &Sample::l),    json::field("b", &Sample::b),
                          json::field("r", &Sample::r),        json::field("t", &Sample::t),
                          json::field("rec", &Sample::rec),    json::field("items", &Sample::items),
                          json::field("names", &Sample::names)};
    }
};

// Turns the field behind a key into text so that one table can cover all the types. std::to_string
// fixes the look of the expected values: a bool gives 0 or 1, and a float gets six decimals, so
// 0.25 reads 0.250000.
std::string show(const Sample& v, const std::string& key) {
    if (key == "i")
        return std::to_string(v.i);
    if (key == "s")
        return std::to_string(v.s);
    if (key == "l")
        return std::to_string(v.l);
    if (key == "b")
        return std::to_string(v.b);
    if (key == "r")
        return std::to_string(v.r);
    if (key == "t")
        return v.t;
    if (key == "rec")
        return std::to_string(v.rec.id) + ":" + v.rec.name;
    // Each element ends with a semicolon, so an array holding one empty record still differs from
    // an empty array, which gives "".
    if (key == "items") {
        std::string out;
        for (const auto& e : v.items)
            out += std::to_string(e.id) + ":" + e.name + ";";
        return out;
    }
    // Reached by any key not matched above, so a new field of Sample needs its own branch or it
    // will be shown as names.
    std::string out;
    for (const auto& e : v.names)
        out += e + ";";
    return out;
}

// Decodes `{"<key>":<value>}` into a fresh Sample; the result is the field as text, or the error.
std::string decodeOne(const std::string& key, const std::string& value) {
    Sample v;
    try {
        // The value is pasted in as raw JSON, so a text case has to bring its own quotes: "\"5\""
        // is a string while "5" is a number.
        json::decode("{\"" + key + "\":" + value + "}", v);
    } catch (const json::Error& e) {
        // The prefix keeps a failure from being mistaken for a text field with the same content.
        return std::string("error: ") + e.what();
    }
    return show(v, key);
}

struct FieldCase {
    std::string key;
    std::string value;
    std::string expected;
};

TEST(JsonMapping, ValueTypesAcceptWhatTheirTypeAllowsAndNothingElse) {
    // Narrowing keeps the low bits: 65537 is 0x10001, so s becomes 1; 3000000000 minus 2^32 gives
    // -1294967296 for l; the largest 64-bit value has its low 32 bits all set, hence -1. For s the
    // number must first fit 32 bits, so 3000000000 is refused rather than cut. A null resets
    // numbers and the boolean to zero, but leaves text, records and arrays as they were. An object
    // given where an array is expected empties the array without an error.
    const std::vector<FieldCase> cases = {
        // integer
        {"i", "5", "5"},
        {"i", "-2147483648", "-2147483648"},
        {"i", "1.0", "error: type unmatch. (path:i)"},
        {"i", "\"5\"", "error: type unmatch. (path:i)"},
        {"i", "3000000000", "error: type unmatch. (path:i)"},
        {"i", "true", "error: type unmatch. (path:i)"},
        {"i", "null", "0"},
        // short integer keeps the low 16 bits
        {"s", "65537", "1"},
        {"s", "-1", "-1"},
        {"s", "3000000000", "error: type unmatch. (path:s)"},
        {"s", "null", "0"},
        // long integer: the 64-bit range, low 32 bits kept
        {"l", "3000000000", "-1294967296"},
        {"l", "9223372036854775807", "-1"},
        {"l", "18446744073709551615", "error: type unmatch. (path:l)"},
        {"l", "1.5", "error: type unmatch. (path:l)"},
        {"l", "null", "0"},
        // boolean
        {"b", "false", "0"},
        {"b", "2", "1"},
        {"b", "0", "0"},
        {"b", "-9223372036854775808", "1"},
        {"b", "\"true\"", "error: wish bool, but not bool or int. (path:b)"},
        {"b", "0.5", "error: wish bool, but not bool or int. (path:b)"},
        {"b", "null", "0"},
        // real
        {"r", "5", "5.000000"},
        {"r", "0.25", "0.250000"},
        {"r", "\"1\"", "error: type unmatch. (path:r)"},
        {"r", "null", "0.000000"},
        // numbers past every range: past the type is a mismatch, past a double is a parse error
        {"r", "3.4e38", "339999995214436424907732413799364296704.000000"},
        {"r", "-1e39", "error: type unmatch. (path:r)"},
        {"r", "1e400",
         "error: Parse json string fail. err=Number too big to be stored in double.. offset=1e400}"},
        {"i", "-99999999999999999999", "error: type unmatch. (path:i)"},
        {"s", "1e2", "error: type unmatch. (path:s)"},
        {"l", "-9223372036854775809", "error: type unmatch. (path:l)"},
        {"b", "18446744073709551616", "error: wish bool, but not bool or int. (path:b)"},
        // text
        {"t", "\"abc\"", "abc"},
        {"t", "\"\\u4e2d\"", "\xe4\xb8\xad"},
        {"t", "5", "error: type unmatch. (path:t)"},
        {"t", "null", "keep"},
        // record
        {"rec", "null", "7:keep"},
        {"rec", "{\"name\":\"n\"}", "7:n"},
        {"rec", "5", "error: IsObject()"},
        {"rec", "{\"id\":\"x\"}", "error: type unmatch. (path:rec.id)"},
        // array of records: resized, existing elements keep what the JSON does not mention
        {"items", "[{\"id\":9}]", "9:a;"},
        {"items", "[{},{},{\"name\":\"c\"}]", "1:a;2:b;0:c;"},
        {"items", "{\"id\":1}", ""},
        {"items", "null", "1:a;2:b;"},
        {"items", "[5]", "error: IsObject()"},
        {"items", "[{\"id\":1},{\"id\":\"x\"}]", "error: type unmatch. (path:items[1].id)"},
        // array of texts
        {"names", "[\"p\",null,\"q\"]", "p;y;q;"},
        {"names", "[\"p\",3]", "error: type unmatch. (path:names[1])"},
        {"names", "[]", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeOne(c.key, c.value), c.expected) << c.key << " = " << c.value;
    }
}

TEST(JsonMapping, EmptyObjectLeavesEveryFieldAsItWas) {
    Sample v;
    json::decode("{}", v);
    const Sample fresh;
    // The list of keys is written out by hand, so a field added to Sample is covered only once it
    // is listed here and known to show().
    for (const char* key : {"i", "s", "l", "b", "r", "t", "rec", "items", "names"}) {
        EXPECT_EQ(show(v, key), show(fresh, key)) << key;
    }
}

TEST(JsonMapping, TextKeepsEmbeddedZeroBytes) {
    Sample v;
    // In a raw string the backslash reaches the decoder untouched, so the zero byte is produced by
    // the JSON escape and not by the C++ literal.
    json::decode(R"({"t":"a\u0000b"})", v);
    // The length is given because building a std::string from a plain char pointer would stop at
    // the zero byte and compare with just "a".
    EXPECT_EQ(v.t, std::string("a\0b", 3));
}

TEST(JsonMapping, FailureKeepsFieldsDecodedBeforeIt) {
    Sample v;
    // Decoding is not all or nothing: i and s are already written when r fails, and t is not
    // reached. A caller that catches the error is left with a partly filled object.
    EXPECT_THROW(json::decode(R"({"i":1,"s":2,"r":"bad","t":"late"})", v), json::Error);
    EXPECT_EQ(v.i, 1);
    EXPECT_EQ(v.s, 2);
    EXPECT_EQ(v.t, "keep");
}

struct Page {
    std::vector<Inner> items;
    static constexpr auto jsonFields() { return std::tuple{json::field("items", &Page::items)}; }
};

// Nests a record, an array and another record, so an error path can have several steps, as in
// data.items[3].id.
struct Envelope {
    int32_t code = 0;
    Page data;
    static constexpr auto jsonFields() {
        return std::tuple{json::field("code", &Envelope::code), json::field("data", &Envelope::data)};
    }
};

// Returns "no error" on success, so accepted texts can stand in the same table as rejected ones.
std::string decodeError(const std::string& text) {
    Envelope v;
    try {
        json::decode(text, v);
    } catch (const json::Error& e) {
        return e.what();
    }
    return "no error";
}

TEST(JsonMapping, ErrorsNameThePathOfTheOffendingKey) {
    // Which path appears depends on where the mismatch is noticed. For {"data":5} it is the lookup
    // of items inside data that fails, so the path is data.items and not data. A root or an array
    // element that is not an object gives the bare assertion text IsObject() with no path.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"data":{"items":[{},{},{},{"id":"7"}]}})", "type unmatch. (path:data.items[3].id)"},
        {R"({"code":"200"})", "type unmatch. (path:code)"},
        {R"({"data":5})", "not object. (path:data.items)"},
        {R"({"data":{"items":[{"id":1},[]]}})", "IsObject()"},
        {R"([1,2])", "IsObject()"},
        {R"({"code":200,"data":{"items":{"id":1}}})", "no error"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(decodeError(text), expected) << text;
    }
}

// Only constructs the decoder and maps no fields, so an error seen here comes from parsing alone.
std::string parseError(const std::string& text) {
    try {
        json::JsonDecoder root(text);
    } catch (const json::Error& e) {
        return e.what();
    }
    return "no error";
}

TEST(JsonMapping, ParseErrorsCarryRapidJsonTextAndUpTo32BytesFromTheOffset) {
    // RapidJSON's texts end with a full stop of their own, hence ".. offset=".
    const std::string prefix = "Parse json string fail. err=";
    // The text after offset= is the input from the point of failure, so it is empty when the input
    // simply ends too early. The row with 40 digits shows the cut: only the first 32 of them are
    // kept. Comments and NaN are rejected. The row built with an explicit length of 10 has a zero
    // byte after {}, and what follows that byte is ignored.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", prefix + "The document is empty.. offset="},
        {"   ", prefix + "The document is empty.. offset="},
        {R"({"a":})", prefix + "Invalid value.. offset=}"},
        {"{\"a\":1", prefix + "Missing a comma or '}' after an object member.. offset="},
        {"{} x", prefix + "The document root must not be followed by other values.. offset=x"},
        {"[1,]", prefix + "Invalid value.. offset=]"},
        {"// c\n{}", prefix + "Invalid value.. offset=// c\n{}"},
        {"[NaN]", prefix + "Invalid value.. offset=NaN]"},
        {"[1] 0123456789012345678901234567890123456789",
         prefix + "The document root must not be followed by other values.. "
                  "offset=01234567890123456789012345678901"},
        {std::string("{}\0garbage", 10), "no error"},
        {" {\"a\" : [1, 2] } \n", "no error"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseError(text), expected) << text;
    }
}

TEST(JsonMapping, DeepNestingIsAnErrorNotACrash) {
    // The limit lies somewhere between the 100 levels accepted below and the 1000 rejected here. A
    // million levels would exhaust the stack if the parser recursed without a limit.
    for (const size_t depth : {size_t{1000}, size_t{1000000}}) {
        const std::string text = std::string(depth, '[') + std::string(depth, ']');
        const std::string error = parseError(text);
        // rfind with position 0 tests only the beginning of the message, so the piece of input
        // quoted after offset= is left open.
        EXPECT_EQ(
            error.rfind("Parse json string fail. err=Terminate parsing due to Handler error.. offset=", 0),
            0u)
            << error.substr(0, 120);
    }
    const std::string fine = std::string(100, '[') + std::string(100, ']');
    EXPECT_EQ(parseError(fine), "no error");
}

TEST(JsonMapping, RapidJsonAssertionsRaiseTheLayersError) {
    // The inner quotes belong to the JSON, so the root is a string and asking it for an integer
    // breaks a RapidJSON precondition. That has to arrive as a json::Error that can be caught, not
    // as an abort.
    json::JsonDecoder root(std::string(R"("text")"));
    try {
        (void)root.value()->GetInt();
        FAIL() << "no error raised";
    } catch (const json::Error& e) {
        // Looks for just one fragment of the asserted expression, which leaves the rest of its
        // wording free.
        EXPECT_NE(std::string(e.what()).find("kIntFlag"), std::string::npos) << e.what();
    }
}

TEST(JsonMapping, ContextsAnswerMemberChildAndElement) {
    json::JsonDecoder root(std::string(R"({"n":null,"a":[10,20],"o":{"k":1},"x":3})"));
    bool isNull = false;
    // A null and a missing key both give nullptr; the flag is what tells them apart.
    EXPECT_EQ(root.member("n", &isNull), nullptr);
    EXPECT_TRUE(isNull);
    // Cleared by hand, so the next check does not rely on member() resetting the flag for a
    // missing key.
    isNull = false;
    EXPECT_EQ(root.member("missing", &isNull), nullptr);
    EXPECT_FALSE(isNull);
    // child() makes no such distinction: null and missing both give an empty result.
    EXPECT_FALSE(root.child("n"));
    EXPECT_FALSE(root.child("missing"));

    auto a = root.child("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->element(1).value()->GetInt(), 20);
    EXPECT_EQ(a->element(1).index(), 1);

    // Runs a call that must throw and compares the whole message. A call that returns normally is
    // recorded as a failure, and the remaining checks still run.
    auto expectError = [](auto&& call, const std::string& expected) {
        try {
            call();
            ADD_FAILURE() << "no error, expected " << expected;
        } catch (const json::Error& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    };
    expectError([&] { (void)a->element(2); }, "Out of index. (path:a)");
    expectError([&] { (void)root.child("o")->element(0); }, "not array. (path:o)");
    auto x = root.child("x");
    // The path names the key that was asked for, x.k, although it is x that is not an object. The
    // array errors above name the container itself.
    expectError([&] { (void)x->child("k"); }, "not object. (path:x.k)");
}

// Covers an alias that is a bare word, and one that mixes a bare word with tagged parts, where the
// json: part supplies the key.
struct Order {
    std::string order;
    std::string url;
    std::string plain;
    static constexpr auto jsonFields() {
        return std::tuple{
            json::field("order", &Order::order, {.alias = "order_sn"}),
            json::field("url", &Order::url, {.alias = "qrurl"}),
            json::field("plain", &Order::plain, {.alias = "xml:other plainly json:p,omitempty"})};
    }
};

TEST(JsonMapping, AliasDecidesTheKey) {
    // A json: part wins wherever it stands, and what follows its comma is dropped. Without one, a
    // bare word is the key; if there are only foreign tags, as in "xml:z", or nothing at all, the
    // member name stays. The alias is a const char* so that nullptr can be a case of its own.
    const std::vector<std::tuple<const char*, const char*, std::string>> cases = {
        {"order", nullptr, "order"},
        {"order", "", "order"},
        {"order", "order_sn", "order_sn"},
        {"a", "x json:y", "y"},
        {"a", "json:y,omitempty x", "y"},
        {"a", "json:y,size@4", "y"},
        {"a", "xml:z", "a"},
        {"a", "xml:z x", "x"},
    };
    for (const auto& [name, alias, expected] : cases) {
        EXPECT_EQ(json::resolveKey(name, alias), expected) << (alias ? alias : "(none)");
    }

    Order o;
    // The keys order and plainly are decoys: reading either would leave "wrong" or "no" in a
    // field.
    json::decode(R"({"order":"wrong","order_sn":"SN1","qrurl":"https://q","plainly":"no","p":"yes"})", o);
    EXPECT_EQ(o.order, "SN1");
    EXPECT_EQ(o.url, "https://q");
    EXPECT_EQ(o.plain, "yes");
    EXPECT_EQ(json::encode(o), R"({"order_sn":"SN1","qrurl":"https://q","p":"yes"})");
}

struct Strict {
    int32_t id = 0;
    Inner inner;
    static constexpr auto jsonFields() {
        return std::tuple{json::field("id", &Strict::id, {.mandatory = true}),
                          json::field("inner", &Strict::inner, {.mandatory = true})};
    }
};

TEST(JsonMapping, MandatoryKeysMustBePresent) {
    // Mandatory concerns presence, not content: a null satisfies it for the number and for the
    // record alike. An empty inner object is enough as well, since the keys of Inner are not
    // mandatory.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"inner":{}})", "mandatory key not found. (path:id)"},
        {R"({"id":1})", "mandatory key not found. (path:inner)"},
        {R"({"id":null,"inner":null})", "no error"},
    };
    for (const auto& [text, expected] : cases) {
        Strict v;
        std::string got = "no error";
        try {
            json::decode(text, v);
        } catch (const json::Error& e) {
            got = e.what();
        }
        EXPECT_EQ(got, expected) << text;
    }
}

struct LoadingArgument {
    int16_t method = 0;
    int16_t payment = 0;
    static constexpr auto jsonFields() {
        return std::tuple{json::field("method", &LoadingArgument::method),
                          json::field("payment", &LoadingArgument::payment)};
    }
};

TEST(JsonMapping, EncodesCompactlyInDeclarationOrder) {
    EXPECT_EQ(json::encode(LoadingArgument{}), R"({"method":0,"payment":0})");
    EXPECT_EQ(json::encode(LoadingArgument{999, -2}), R"({"method":999,"payment":-2})");

    Sample v;
    v.t = "quote\" and \xe4\xb8\xad";
    // 0.5 is exact in binary, so the float is written without stray digits.
    v.r = 0.5f;
    // An empty array must still be written, as [], rather than left out.
    v.names = {};
    EXPECT_EQ(
        json::encode(v),
        R"({"i":7,"s":7,"l":7,"b":true,"r":0.5,"t":"quote\" and )"
        "\xe4\xb8\xad"
        R"(","rec":{"id":7,"name":"keep"},"items":[{"id":1,"name":"a"},{"id":2,"name":"b"}],"names":[]})");

    // What the encoder writes, the decoder reads back.
    Sample back;
    // A fresh Sample already holds the same two items, and decoding keeps what is there, so
    // without clearing them the comparison could pass even if nothing was read.
    back.items.clear();
    json::decode(json::encode(v), back);
    EXPECT_EQ(show(back, "items"), show(v, "items"));
    EXPECT_EQ(back.t, v.t);
}

}  // namespace
