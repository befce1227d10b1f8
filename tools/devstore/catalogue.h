#pragma once

#include "service/home_data.h"
#include "service/json_mapping.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace devstore {

// A paid file as the catalogue file declares it: its name in the files folder and its size, in bytes or
// with a binary suffix ("64K", "5M", "1G").
struct PaidFile {
    std::string file;
    std::string size;
    uint64_t bytes = 0;  // worked out from `size` when the catalogue is loaded

    static constexpr auto jsonFields() {
        return std::tuple{json::field("file", &PaidFile::file), json::field("size", &PaidFile::size)};
    }
};

// One download that comes with a version or a plugin.
struct Delivery {
    std::string name;  // what the user sees
    std::string file;  // a paid file of the catalogue

    static constexpr auto jsonFields() {
        return std::tuple{json::field("name", &Delivery::name), json::field("file", &Delivery::file)};
    }
};

struct Art {
    std::string shape = "orb";
    std::string top = "#2A2B31";
    std::string bottom = "#17181C";
    std::string accent = "#3D7BF7";

    static constexpr auto jsonFields() {
        return std::tuple{json::field("shape", &Art::shape), json::field("top", &Art::top),
                          json::field("bottom", &Art::bottom), json::field("accent", &Art::accent)};
    }
};

struct CatalogueVersion {
    int32_t id = 0;
    std::string product;
    std::string desc;
    float price = 0;
    std::string os = "Linux";
    bool is64bit = true;
    bool visible = true;
    std::vector<Delivery> files;

    static constexpr auto jsonFields() {
        using V = CatalogueVersion;
        return std::tuple{json::field("id", &V::id),           json::field("product", &V::product),
                          json::field("desc", &V::desc),       json::field("price", &V::price),
                          json::field("os", &V::os),           json::field("is64bit", &V::is64bit),
                          json::field("visible", &V::visible), json::field("files", &V::files)};
    }
};

struct CataloguePlugin {
    int32_t id = 0;
    std::string product;
    float price = 0;
    bool selected = false;
    std::vector<Delivery> files;

    static constexpr auto jsonFields() {
        using P = CataloguePlugin;
        return std::tuple{json::field("id", &P::id), json::field("product", &P::product),
                          json::field("price", &P::price), json::field("selected", &P::selected),
                          json::field("files", &P::files)};
    }
};

struct CatalogueGame {
    int32_t id = 0;
    std::string product;
    bool visible = true;
    Art art;
    std::string title;
    std::string score;
    std::string publisher;
    std::string release;
    std::string language;
    std::string category;
    std::string gift;
    int32_t slides = 3;  // number of pictures in the slide show
    std::vector<CatalogueVersion> versions;
    std::vector<CataloguePlugin> plugins;

    static constexpr auto jsonFields() {
        using G = CatalogueGame;
        return std::tuple{json::field("id", &G::id),
                          json::field("product", &G::product),
                          json::field("visible", &G::visible),
                          json::field("art", &G::art),
                          json::field("title", &G::title),
                          json::field("score", &G::score),
                          json::field("publisher", &G::publisher),
                          json::field("release", &G::release),
                          json::field("language", &G::language),
                          json::field("category", &G::category),
                          json::field("gift", &G::gift),
                          json::field("slides", &G::slides),
                          json::field("versions", &G::versions),
                          json::field("plugins", &G::plugins)};
    }

    const CatalogueVersion* version(int32_t versionId) const;
    const CataloguePlugin* plugin(int32_t pluginId) const;
};

// What the store sells. "options" are the store options of the catalogue reply as they stand, except
// that an "advice" starting with "/" is a page of this service.
struct Catalogue {
    StoreOptions options;
    std::vector<PaidFile> files;
    std::vector<CatalogueGame> games;

    static constexpr auto jsonFields() {
        return std::tuple{json::field("options", &Catalogue::options),
                          json::field("files", &Catalogue::files), json::field("games", &Catalogue::games)};
    }

    const CatalogueGame* game(int32_t gameId) const;
    const PaidFile* paidFile(const std::string& name) const;
};

inline constexpr int kMaxSlides = 12;

// "123", "64K", "5M", "2G" (binary multiples); nothing for anything else or above 1 TiB.
std::optional<uint64_t> parseSize(const std::string& text);

// A name that is safe as one entry of the files folder: letters, digits, ".", "_" and "-", not starting
// with ".", at most 128 characters.
bool isPlainFileName(const std::string& name);

// Decodes and checks a catalogue text; on failure `error` says what is wrong and where.
std::optional<Catalogue> parseCatalogue(const std::string& text, std::string& error);
std::optional<Catalogue> loadCatalogue(const std::filesystem::path& file, std::string& error);

// A catalogue of `games` games in id order (1, 2, ..., skipping the membership's 999), each with one
// version that delivers a small paid file of its own ("game<id>-setup.bin") and a generated picture: for
// trying the client on a large store. Nothing for fewer than one game.
std::optional<Catalogue> generatedCatalogue(int games, std::string& error);

}  // namespace devstore
