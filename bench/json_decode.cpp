// Decoding a catalogue-sized reply: the mapping layer against a hand-written RapidJSON walk that
// fills the same records. The two sides take turns (a few decodes of one, then of the other, PAIRS
// times), and the figure is the median over the pairs of mapping time / plain time.
//
//   build/bench/json_decode [--pairs N (100)] [--rounds N (5 decodes a side in each pair)]
//
// Last line: json_decode ratio=X ratio_iqr=Q1..Q3 mapping_ms=M plain_ms=P pairs=N

#include "service/home_data.h"
#include "service/json_mapping.h"
#include "service/service_reply.h"

#include "support/pair_stats.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Builds one JSON reply in memory, decodes it through two routes into the same record types, and
// compares the time each takes. The text is generated once and shared, so both routes parse
// identical bytes. A first decode by each route must agree on a few fields before timing starts;
// after an unmeasured warm-up, each turn adds one figure per side, and the ratios come from
// figures taken in the same turn. This count sets both how many games are generated and how many
// each decoder must return.
constexpr int kGames = 5000;

std::string makeCatalogue() {
    std::string s =
        R"({"code":200,"message":"ok","data":{"verify":1234567890123,"advanced":0,)"
        R"("options":{"payment":1,"wxpay":1,"alipay":1,"noclose":0,"autorun":1,"desktop":1,"pack":1,)"
        R"("discount":8,"price":99.5,"zip":"z","remote":"r","advice":"https://help.example/contact",)"
        R"("version":"2.0.1"},"items":[)";
    for (int i = 0; i < kGames; ++i) {
        const std::string n = std::to_string(i);
        // JSON allows no trailing comma, so the separator goes before each entry except the first.
        if (i)
            s += ',';
        s +=
            R"({"id":)" + n + R"(,"product":"Game number )" + n + R"( \u6e38\u620f \u7248","visible":)" +
            (i % 7 ? "true" : "0") + R"(,"logo":"https://cdn.store.example/images/games/logo/)" + n +
            R"(/cover-large-460x215.jpg?v=20241201&size=large","icon":"https://cdn.store.example/images/games/icon/)" +
            n +
            R"(/icon-128x128.png?v=20241201","category":"action","tags":["rpg","open world","multiplayer"],)"
            R"("rating":4.5,"summary":"A long description of the game that the catalogue carries along.")"
            R"(,"released":"2024-03-01"})";
    }
    s += "]}}";
    return s;
}

// The text is built on the first call and kept. That call comes from the agreement check in main,
// so generating it never falls inside a timed stretch.
const std::string& catalogue() {
    static const std::string text = makeCatalogue();
    return text;
}

// What a careful programmer writes without the mapping layer: same checks, same records.
template <typename T>
bool readInt(const rapidjson::Value& obj, const char* key, T& out) {
    // FindMember reports a missing key as MemberEnd, which must be ruled out before the value is
    // touched. IsInt also turns down fractions and numbers beyond 32 bits, so 4.5 or 5000000000
    // leaves out as it was.
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd() || !it->value.IsInt())
        return false;
    out = static_cast<T>(it->value.GetInt());
    return true;
}

void readText(const rapidjson::Value& obj, const char* key, std::string& out) {
    auto it = obj.FindMember(key);
    // Passing the length keeps text after an embedded null character, which a plain C string
    // assignment would cut off.
    if (it != obj.MemberEnd() && it->value.IsString())
        out.assign(it->value.GetString(), it->value.GetStringLength());
}

// Returns false for text that does not parse, a root that is not an object, or a game entry that
// is not one; in that last case the reply is already partly filled. A reply without a data object
// still counts as decoded, with only code and message read.
bool decodePlain(const std::string& text, ServiceReply<HomeData>& reply) {
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    if (doc.HasParseError() || !doc.IsObject())
        return false;
    readInt(doc, "code", reply.code);
    readText(doc, "message", reply.message);
    auto data = doc.FindMember("data");
    if (data == doc.MemberEnd() || !data->value.IsObject())
        return true;
    const rapidjson::Value& d = data->value;
    HomeData& h = reply.data;
    // The value is read as 64 bits and then narrowed, because readInt would refuse it: the
    // generated 1234567890123 does not fit in 32 bits and is stored as its low 32 bits,
    // 1912276171.
    if (auto v = d.FindMember("verify"); v != d.MemberEnd() && v->value.IsInt64())
        h.verify = static_cast<int32_t>(v->value.GetInt64());
    readInt(d, "advanced", h.advanced);
    if (auto o = d.FindMember("options"); o != d.MemberEnd() && o->value.IsObject()) {
        const rapidjson::Value& ov = o->value;
        StoreOptions& so = h.options;
        readInt(ov, "payment", so.payment);
        readInt(ov, "wxpay", so.wxpay);
        readInt(ov, "alipay", so.alipay);
        readInt(ov, "noclose", so.noclose);
        readInt(ov, "autorun", so.autorun);
        readInt(ov, "desktop", so.desktop);
        readInt(ov, "pack", so.pack);
        readInt(ov, "discount", so.discount);
        // IsNumber admits whole numbers as well as fractions, so both 99 and 99.5 set the price.
        if (auto p = ov.FindMember("price"); p != ov.MemberEnd() && p->value.IsNumber())
            so.price = static_cast<float>(p->value.GetDouble());
        readText(ov, "zip", so.zip);
        readText(ov, "remote", so.remote);
        readText(ov, "advice", so.advice);
        readText(ov, "version", so.version);
    }
    if (auto it = d.FindMember("items"); it != d.MemberEnd()) {
        const rapidjson::Value& a = it->value;
        // An items value that is not an array gives size 0, so the loop below never indexes it.
        h.items.resize(a.IsArray() ? a.Size() : 0);
        for (size_t i = 0; i < h.items.size(); ++i) {
            const rapidjson::Value& e = a[static_cast<rapidjson::SizeType>(i)];
            if (!e.IsObject())
                return false;
            GameItem& g = h.items[i];
            readInt(e, "id", g.id);
            readText(e, "product", g.product);
            // The flag may arrive as a boolean or as a number, and the generated reply has both:
            // ids divisible by 7 carry 0, the others true. A value of another type, or no value,
            // leaves the field untouched.
            if (auto v = e.FindMember("visible"); v != e.MemberEnd()) {
                if (v->value.IsBool())
                    g.visible = v->value.GetBool();
                else if (v->value.IsInt64())
                    g.visible = v->value.GetInt64() != 0;
            }
            readText(e, "logo", g.logo);
            readText(e, "icon", g.icon);
        }
    }
    return true;
}

using Clock = std::chrono::steady_clock;

// The time of `rounds` decodes of the catalogue by one side, in milliseconds per decode.
template <typename Decode>
double timeDecodes(int rounds, Decode decode) {
    // Each round starts with a fresh reply that is destroyed before the next, so allocating and
    // freeing the records is part of the measured time on both sides.
    const auto started = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        ServiceReply<HomeData> reply;
        decode(reply);
        // Keeps the compiler from dropping the work whose result nobody reads.
        asm volatile("" : : "r"(reply.data.items.data()) : "memory");
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
    int pairs = 100;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pairs" && i + 1 < argc) {
            // The increment consumes the option's value. atoi yields 0 for text that is not a
            // number, so "--pairs abc" runs with 2 pairs; an option with no value after it ends in
            // the usage message.
            pairs = std::max(2, std::atoi(argv[++i]));
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: json_decode [--pairs N] [--rounds N]\n");
            return 2;
        }
    }
    // Both sides must agree before their times mean anything.
    ServiceReply<HomeData> viaMapping;
    ServiceReply<HomeData> viaPlain;
    json::decode(catalogue(), viaMapping);
    decodePlain(catalogue(), viaPlain);
    // The sizes are compared first because back() on an empty list is undefined; the short circuit
    // keeps it from being reached.
    if (viaMapping.data.items.size() != kGames || viaPlain.data.items.size() != kGames ||
        viaMapping.data.items.back().icon != viaPlain.data.items.back().icon ||
        viaMapping.data.options.price != viaPlain.data.options.price) {
        std::fprintf(stderr, "json_decode: the two decoders disagree\n");
        return 1;
    }
    std::printf("catalogue reply: %zu bytes, %d games; %d pairs of %d decodes a side\n", catalogue().size(),
                kGames, pairs, rounds);

    const auto mapping = [](ServiceReply<HomeData>& reply) { json::decode(catalogue(), reply); };
    const auto plain = [](ServiceReply<HomeData>& reply) { decodePlain(catalogue(), reply); };
    // One pair unmeasured, to warm the caches and the allocator for both.
    timeDecodes(rounds, mapping);
    timeDecodes(rounds, plain);
    std::vector<double> mappingMs;
    std::vector<double> plainMs;
    for (int pair = 0; pair < pairs; ++pair) {
        // Both lists grow by one in each turn, so equal positions hold times taken close together.
        // Pairing by position depends on that.
        mappingMs.push_back(timeDecodes(rounds, mapping));
        plainMs.push_back(timeDecodes(rounds, plain));
    }
    // Dividing within a pair cancels a slowdown that hits both sides: turns of 6 and 4 ms and of
    // 12 and 8 ms both give 1.5.
    const bench::Spread ratio = bench::spreadOf(bench::pairRatios(mappingMs, plainMs));
    std::printf("mapping layer: %.3f ms a decode (median)\n", bench::median(mappingMs));
    std::printf("plain walk:    %.3f ms a decode (median)\n", bench::median(plainMs));
    std::printf("mapping / plain, pair by pair: %s\n", bench::describe(ratio, 3).c_str());
    std::printf("json_decode %s mapping_ms=%.3f plain_ms=%.3f pairs=%d\n",
                bench::keyValues("ratio", ratio, 3).c_str(), bench::median(mappingMs), bench::median(plainMs),
                pairs);
    return 0;
}
