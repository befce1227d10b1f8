// Decoding a catalogue-sized reply: the mapping layer against a hand-written RapidJSON walk that
// fills the same records. Prints "json_decode ratio=X" last, X = mapping time / plain time.

#include "service/home_data.h"
#include "service/json_mapping.h"
#include "service/service_reply.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kGames = 5000;

std::string makeCatalogue() {
    std::string s = R"({"code":200,"message":"ok","data":{"verify":1234567890123,"advanced":0,)"
                    R"("options":{"payment":1,"wxpay":1,"alipay":1,"noclose":0,"autorun":1,"desktop":1,"pack":1,)"
                    R"("discount":8,"price":99.5,"zip":"z","remote":"r","advice":"https://help.example/contact",)"
                    R"("version":"2.0.1"},"items":[)";
    for (int i = 0; i < kGames; ++i) {
        const std::string n = std::to_string(i);
        if (i) s += ',';
        s += R"({"id":)" + n + R"(,"product":"Game number )" + n +
             R"( \u6e38\u620f \u7248","visible":)" + (i % 7 ? "true" : "0") +
             R"(,"logo":"https://cdn.store.example/images/games/logo/)" + n +
             R"(/cover-large-460x215.jpg?v=20241201&size=large","icon":"https://cdn.store.example/images/games/icon/)" +
             n + R"(/icon-128x128.png?v=20241201","category":"action","tags":["rpg","open world","multiplayer"],)"
                 R"("rating":4.5,"summary":"A long description of the game that the catalogue carries along.")"
                 R"(,"released":"2024-03-01"})";
    }
    s += "]}}";
    return s;
}

const std::string& catalogue() {
    static const std::string text = makeCatalogue();
    return text;
}

// What a careful programmer writes without the mapping layer: same checks, same records.
template <typename T>
bool readInt(const rapidjson::Value& obj, const char* key, T& out) {
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd() || !it->value.IsInt()) return false;
    out = static_cast<T>(it->value.GetInt());
    return true;
}

void readText(const rapidjson::Value& obj, const char* key, std::string& out) {
    auto it = obj.FindMember(key);
    if (it != obj.MemberEnd() && it->value.IsString()) out.assign(it->value.GetString(), it->value.GetStringLength());
}

bool decodePlain(const std::string& text, ServiceReply<HomeData>& reply) {
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    if (doc.HasParseError() || !doc.IsObject()) return false;
    readInt(doc, "code", reply.code);
    readText(doc, "message", reply.message);
    auto data = doc.FindMember("data");
    if (data == doc.MemberEnd() || !data->value.IsObject()) return true;
    const rapidjson::Value& d = data->value;
    HomeData& h = reply.data;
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
        if (auto p = ov.FindMember("price"); p != ov.MemberEnd() && p->value.IsNumber())
            so.price = static_cast<float>(p->value.GetDouble());
        readText(ov, "zip", so.zip);
        readText(ov, "remote", so.remote);
        readText(ov, "advice", so.advice);
        readText(ov, "version", so.version);
    }
    if (auto it = d.FindMember("items"); it != d.MemberEnd()) {
        const rapidjson::Value& a = it->value;
        h.items.resize(a.IsArray() ? a.Size() : 0);
        for (size_t i = 0; i < h.items.size(); ++i) {
            const rapidjson::Value& e = a[static_cast<rapidjson::SizeType>(i)];
            if (!e.IsObject()) return false;
            GameItem& g = h.items[i];
            readInt(e, "id", g.id);
            readText(e, "product", g.product);
            if (auto v = e.FindMember("visible"); v != e.MemberEnd()) {
                if (v->value.IsBool()) g.visible = v->value.GetBool();
                else if (v->value.IsInt64()) g.visible = v->value.GetInt64() != 0;
            }
            readText(e, "logo", g.logo);
            readText(e, "icon", g.icon);
        }
    }
    return true;
}

void BM_MappingLayer(benchmark::State& state) {
    for (auto _ : state) {
        ServiceReply<HomeData> reply;
        json::decode(catalogue(), reply);
        benchmark::DoNotOptimize(reply.data.items.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * catalogue().size()));
}
BENCHMARK(BM_MappingLayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PlainRapidJson(benchmark::State& state) {
    for (auto _ : state) {
        ServiceReply<HomeData> reply;
        if (!decodePlain(catalogue(), reply)) state.SkipWithError("plain decode failed");
        benchmark::DoNotOptimize(reply.data.items.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * catalogue().size()));
}
BENCHMARK(BM_PlainRapidJson)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps the mean time per iteration of each benchmark while printing as usual.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            times[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    // Both sides must agree before their times mean anything.
    ServiceReply<HomeData> viaMapping;
    ServiceReply<HomeData> viaPlain;
    json::decode(catalogue(), viaMapping);
    decodePlain(catalogue(), viaPlain);
    if (viaMapping.data.items.size() != kGames || viaPlain.data.items.size() != kGames ||
        viaMapping.data.items.back().icon != viaPlain.data.items.back().icon ||
        viaMapping.data.options.price != viaPlain.data.options.price) {
        std::fprintf(stderr, "json_decode: the two decoders disagree\n");
        return 1;
    }
    std::printf("catalogue reply: %zu bytes, %d games\n", catalogue().size(), kGames);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double mapping = reporter.times["BM_MappingLayer"];
    const double plain = reporter.times["BM_PlainRapidJson"];
    if (mapping <= 0 || plain <= 0) {
        std::fprintf(stderr, "json_decode: a benchmark did not run\n");
        return 1;
    }
    std::printf("json_decode ratio=%.3f mapping_ms=%.3f plain_ms=%.3f\n", mapping / plain, mapping, plain);
    return 0;
}
