/*
 * Reads a catalogue from JSON or builds one in code, and hands it out only after a Checker has
 * gone over it. loadCatalogue reads a file and passes its text to parseCatalogue, which decodes
 * and checks it; generatedCatalogue fills the same structures itself and ends in the same check.
 * The check also changes the catalogue, because it works out the byte size of each paid file. The
 * lookups are linear scans that return pointers into the catalogue's own vectors.
 */
#include "devstore/catalogue.h"

#include "devstore/artwork.h"
#include "devstore/picture.h"
#include "service/order_records.h"

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace devstore {

// The pointer refers to an element of `versions`, so it is valid only until that vector is changed
// or destroyed. Null means there is no such id.
const CatalogueVersion* CatalogueGame::version(int32_t versionId) const {
    for (const auto& v : versions) {
        if (v.id == versionId)
            return &v;
    }
    return nullptr;
}

const CataloguePlugin* CatalogueGame::plugin(int32_t pluginId) const {
    for (const auto& p : plugins) {
        if (p.id == pluginId)
            return &p;
    }
    return nullptr;
}

// Ignores the `visible` flag: a hidden game is found like any other, and a caller that cares has
// to test the flag itself.
const CatalogueGame* Catalogue::game(int32_t gameId) const {
    for (const auto& g : games) {
        if (g.id == gameId)
            return &g;
    }
    return nullptr;
}

const PaidFile* Catalogue::paidFile(const std::string& name) const {
    for (const auto& f : files) {
        if (f.file == name)
            return &f;
    }
    return nullptr;
}

std::optional<uint64_t> parseSize(const std::string& text) {
    uint64_t value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const auto [rest, ec] = std::from_chars(begin, end, value);
    // Fails when there is no leading digit, as in "K" or "-5", and when the number does not fit 64
    // bits.
    if (ec != std::errc() || rest == begin) {
        return std::nullopt;
    }
    int shift = 0;
    if (rest != end) {
        // Just one character may follow the digits, so "64KB" is refused.
        if (rest + 1 != end)
            return std::nullopt;
        switch (*rest) {
            case 'K':
                shift = 10;
                break;
            case 'M':
                shift = 20;
                break;
            case 'G':
                shift = 30;
                break;
            default:
                return std::nullopt;
        }
    }
    constexpr uint64_t kLimit = uint64_t{1} << 40;
    // The limit is shifted down instead of the value up, so the test itself cannot overflow. For
    // "5G" the shift is 30 and the bound 1024, so 5 passes and becomes 5368709120; "1024G" is
    // exactly the limit and passes, "1025G" does not.
    if (value > (kLimit >> shift)) {
        return std::nullopt;
    }
    return value << shift;
}

bool isPlainFileName(const std::string& name) {
    // Refusing a leading dot rules out "." and ".." as well as hidden files; the loop below rules
    // out "/", so a name cannot point outside its folder.
    if (name.empty() || name.size() > 128 || name[0] == '.') {
        return false;
    }
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

namespace {

// Goes over the whole catalogue and collects every problem, although run() reports only the first.
// Meant for a single run, as names_ and problems_ are not cleared.
class Checker {
public:
    explicit Checker(Catalogue& catalogue) : c_(catalogue) {}

    bool run(std::string& error) {
        // Must come first: it fills names_, which checkDeliveries looks files up in.
        checkFiles();
        std::set<int32_t> gameIds;
        for (const auto& game : c_.games) {
            const std::string where = "game " + std::to_string(game.id);
            if (game.id <= 0 || game.id == kMembershipGameId)
                fail(where + ": the id must be positive and not 999");
            if (!gameIds.insert(game.id).second)
                fail(where + ": the id is used twice");
            if (game.product.empty())
                fail(where + ": no product name");
            if (game.slides < 0 || game.slides > kMaxSlides)
                fail(where + ": slides must be 0 to 12");
            checkArt(game.art, where);
            if (game.versions.empty())
                fail(where + ": no version");
            std::set<int32_t> ids;
            for (const auto& v : game.versions) {
                const std::string at = where + ", version " + std::to_string(v.id);
                // A set refuses a second insert of the same id, which is how duplicates are
                // noticed.
                if (v.id <= 0 || !ids.insert(v.id).second)
                    fail(at + ": the id must be positive and unique");
                if (v.price < 0)
                    fail(at + ": negative price");
                checkDeliveries(v.files, at);
            }
            // Versions and plugins are numbered apart, so version 1 and plugin 1 may exist in the
            // same game.
            ids.clear();
            for (const auto& p : game.plugins) {
                const std::string at = where + ", plugin " + std::to_string(p.id);
                if (p.id <= 0 || !ids.insert(p.id).second)
                    fail(at + ": the id must be positive and unique");
                if (p.price < 0)
                    fail(at + ": negative price");
                checkDeliveries(p.files, at);
            }
        }
        if (c_.games.empty())
            fail("the catalogue has no game");
        if (c_.options.price < 0)
            fail("options: negative membership price");
        if (problems_.empty())
            return true;
        // The first in the order of checking: files, then games as listed, then the options.
        error = problems_.front();
        return false;
    }

private:
    void fail(std::string text) { problems_.push_back(std::move(text)); }

    void checkFiles() {
        for (auto& f : c_.files) {
            if (!isPlainFileName(f.file))
                fail("file \"" + f.file + "\": not a plain file name");
            if (!names_.insert(f.file).second)
                fail("file \"" + f.file + "\": listed twice");
            const auto bytes = parseSize(f.size);
            if (!bytes)
                fail("file \"" + f.file + "\": size \"" + f.size + "\" is not a size");
            // The 0 for an unreadable size only lets the check go on; the catalogue is refused
            // anyway because of the fail() above.
            f.bytes = bytes.value_or(0);
        }
    }

    void checkDeliveries(const std::vector<Delivery>& deliveries, const std::string& where) {
        for (const auto& d : deliveries) {
            if (d.name.empty())
                fail(where + ": a file without a name");
            if (!names_.contains(d.file))
                fail(where + ": \"" + d.file + "\" is not in the files list");
        }
    }

    void checkArt(const Art& art, const std::string& where) {
        if (!isKnownShape(art.shape))
            fail(where + ": unknown shape \"" + art.shape + "\"");
        // Only tests that the colours can be parsed; they stay text and are parsed again when a
        // picture is drawn.
        for (const std::string* colour : {&art.top, &art.bottom, &art.accent}) {
            if (!parseColour(*colour))
                fail(where + ": \"" + *colour + "\" is not a #RRGGBB colour");
        }
    }

    // A reference, since checkFiles writes `bytes` into the caller's catalogue.
    Catalogue& c_;
    // The names of the files list, so that a generated catalogue of many games is checked in one pass.
    std::set<std::string> names_;
    std::vector<std::string> problems_;
};

}  // namespace

std::optional<Catalogue> parseCatalogue(const std::string& text, std::string& error) {
    Catalogue catalogue;
    try {
        // Malformed JSON arrives as an exception and leaves as an error text, so callers have only
        // one kind of failure to handle.
        json::decode(text, catalogue);
    } catch (const json::Error& e) {
        error = e.what();
        return std::nullopt;
    }
    if (!Checker(catalogue).run(error)) {
        return std::nullopt;
    }
    return catalogue;
}

std::optional<Catalogue> loadCatalogue(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto catalogue = parseCatalogue(text.str(), error);
    if (!catalogue) {
        // parseCatalogue does not know where its text came from, so the path is put in front here.
        error = file.string() + ": " + error;
    }
    return catalogue;
}

std::optional<Catalogue> generatedCatalogue(int games, std::string& error) {
    Catalogue catalogue;
    catalogue.options.payment = 1;
    catalogue.options.alipay = 1;
    catalogue.options.wxpay = 1;
    catalogue.options.desktop = 1;
    catalogue.options.pack = 1;
    catalogue.options.discount = 8;
    catalogue.options.price = 99;
    catalogue.options.advice = "/service";
    catalogue.options.version = "2.0";
    static constexpr const char* kShapes[] = {"orb", "peak", "gem", "blade", "rings", "tri"};
    for (int id = 1; id <= games; ++id) {
        CatalogueGame game;
        // 999 is the membership's id in the store's requests, never a game's.
        game.id = id < kMembershipGameId ? id : id + 1;
        game.product = "游戏 " + std::to_string(id);
        game.title = game.product;
        // Cycles through the six shapes: game 1 gets "peak", game 5 "tri", game 6 "orb".
        game.art.shape = kShapes[id % 6];
        game.slides = 1;
        CatalogueVersion version;
        // Version ids differ across games too: game 5 has version 501.
        version.id = game.id * 100 + 1;
        version.product = "标准版";
        // Prices run from 10 to 59: game 49 costs 59, game 50 costs 10.
        version.price = static_cast<float>(10 + id % 50);
        // A file of its own for every version, as in the seed catalogue: two purchases never share a
        // download.
        const std::string file = "game" + std::to_string(game.id) + "-setup.bin";
        // The 0 is filled in by the Checker, which turns "4K" into 4096 bytes.
        catalogue.files.push_back({file, "4K", 0});
        version.files.push_back({game.product + " 安装包", file});
        game.versions.push_back(std::move(version));
        catalogue.games.push_back(std::move(game));
    }
    // For a count of zero or less the loop adds nothing, and the check then fails because the
    // catalogue has no game.
    if (!Checker(catalogue).run(error)) {
        return std::nullopt;
    }
    return catalogue;
}

}  // namespace devstore
