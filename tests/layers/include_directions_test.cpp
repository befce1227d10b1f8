// Which folder may include which: the one table of the layers. A source includes another folder's header
// by its path under src/ ("platform/folders.h"); a folder may include only the folders listed for it, all
// of which sit below it. A header named without a folder is the including folder's own.
//
// A wrong include fails here with its file and line.

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Layer {
    std::string folder;                // under the repository's root
    std::set<std::string> mayInclude;  // include-path folders, besides its own
    bool qt = false;                   // may include Qt's headers
};

// From the bottom up. The engine and the tools stand apart from the client: the engine includes only its
// own public header folder; respack writes the package format the client reads; devstore shares the
// service's records and JSON layer with the platform pieces it stands on, so the wire format has one
// definition; the gallery draws the skin with the toolkit the way the UI tests do, in either language,
// and fills the windows with the texts the windows' own functions write from the records they show.
const std::vector<Layer>& layers() {
    static const std::vector<Layer> table = {
        {"src/platform", {}},
        {"src/tasks", {}},
        {"src/identity", {"platform", "tasks"}},
        {"src/service", {"platform", "tasks"}},
        {"src/package", {"platform", "tasks"}},
        // The bandwidth schedule's rule, which the settings, the download list and the windows follow.
        {"src/schedule", {"platform"}},
        // The language the windows speak and the program's translation of its texts.
        {"src/i18n", {}, true},
        {"src/state", {"platform", "tasks", "identity", "service", "schedule", "i18n"}, true},
        {"src/store", {"platform", "tasks", "identity", "service", "state"}},
        // The download list's core, with the engine's binding: every rule of the list, without Qt or the
        // toolkit, so that it builds and is tested without a window; its view is CGameDownload in src/ui.
        {"src/download", {"platform", "tasks", "service", "schedule", "xldl"}},
        {"src/ui/toolkit", {"platform", "tasks", "i18n"}, true},
        {"src/ui",
         {"platform", "tasks", "identity", "service", "package", "schedule", "i18n", "state", "store",
          "download", "xldl", "ui/toolkit"},
         true},
        {"src/app",
         {"platform", "tasks", "identity", "service", "package", "schedule", "i18n", "state", "store",
          "download", "xldl", "ui/toolkit", "ui"},
         true},
        {"engine/include/xldl", {}},
        {"engine/src", {"xldl"}},
        {"tools/respack", {"package", "platform"}},
        {"tools/devstore", {"service", "platform"}},
        {"tools/skin_art", {}, true},
        {"tools/gallery",
         {"service", "schedule", "i18n", "state", "download", "ui/toolkit", "ui", "support"},
         true},
    };
    return table;
}

// Where an include path's folder lives, for those the table names: src's folders, the engine's public
// header folder, devstore's own and the tests' shared support.
const std::map<std::string, std::string>& includeFolders() {
    static const std::map<std::string, std::string> folders = [] {
        std::map<std::string, std::string> result;
        for (const Layer& layer : layers()) {
            if (layer.folder.starts_with("src/")) {
                result[layer.folder.substr(4)] = layer.folder;
            }
        }
        result["xldl"] = "engine/include/xldl";
        result["devstore"] = "tools/devstore";
        result["support"] = "tests/support";
        return result;
    }();
    return folders;
}

struct Violation {
    fs::path file;
    int line = 0;
    std::string what;
};

// The layer a source belongs to: the table's deepest folder that holds it.
const Layer* layerOf(const std::string& relative) {
    const Layer* found = nullptr;
    for (const Layer& layer : layers()) {
        if (relative.starts_with(layer.folder + "/") &&
            (found == nullptr || layer.folder.size() > found->folder.size())) {
            found = &layer;
        }
    }
    return found;
}

// The folder part of an include path, matched against the known folders, deepest first ("ui/toolkit/x.h"
// is the toolkit's, "ui/x.h" the windows'); empty for a header of the includer's own folder.
std::string includeFolder(const std::string& header) {
    std::string folder = fs::path(header).parent_path().generic_string();
    while (!folder.empty() && !includeFolders().contains(folder)) {
        folder = fs::path(folder).parent_path().generic_string();
    }
    if (folder.empty() && header.find('/') != std::string::npos) {
        return fs::path(header).parent_path().generic_string();  // a folder the table does not know
    }
    return folder;
}

bool isSource(const fs::path& file) {
    const std::string extension = file.extension().string();
    return extension == ".h" || extension == ".hpp" || extension == ".cpp" || extension == ".c";
}

std::vector<Violation> checkFile(const fs::path& root, const fs::path& file, const Layer& layer) {
    static const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
    static const std::regex angled(R"(^\s*#\s*include\s*<(Q[A-Za-z]*)(/[^>]*)?>)");
    std::vector<Violation> violations;
    std::ifstream in(file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::smatch match;
        const fs::path shown = fs::relative(file, root);
        if (std::regex_search(text, match, quoted)) {
            const std::string header = match[1].str();
            const std::string folder = includeFolder(header);
            if (folder.empty() ||
                (includeFolders().contains(folder) && includeFolders().at(folder) == layer.folder)) {
                continue;
            }
            if (!includeFolders().contains(folder)) {
                violations.push_back(
                    {shown, line, "includes \"" + header + "\" from a folder the layers do not know"});
            } else if (!layer.mayInclude.contains(folder)) {
                violations.push_back(
                    {shown, line,
                     layer.folder + " may not include \"" + header + "\" (" + folder + " is not below it)"});
            }
        } else if (!layer.qt && std::regex_search(text, match, angled)) {
            violations.push_back(
                {shown, line, layer.folder + " may not include Qt (<" + match[1].str() + ">)"});
        }
    }
    return violations;
}

// Every source under the table's folders, checked against its layer's row.
std::vector<Violation> checkTree(const fs::path& root) {
    std::vector<Violation> violations;
    for (const Layer& layer : layers()) {
        const fs::path folder = root / layer.folder;
        if (!fs::is_directory(folder)) {
            continue;
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || !isSource(entry.path())) {
                continue;
            }
            const std::string relative = fs::relative(entry.path(), root).generic_string();
            if (layerOf(relative) != &layer) {
                continue;  // a deeper folder's, checked with its own row
            }
            for (Violation& violation : checkFile(root, entry.path(), layer)) {
                violations.push_back(std::move(violation));
            }
        }
    }
    return violations;
}

// The README's developer table says the same as the table above, for the developers who read it there.
// It sits between two marker lines; of its columns, "Folder" names a folder (or several, comma-separated,
// that share the row) and "May include" the include folders, with "Qt" where Qt's headers may be used
// and "—" for nothing.
constexpr std::string_view kReadmeBegin = "<!-- layers: begin";
constexpr std::string_view kReadmeEnd = "<!-- layers: end";

std::string trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// The cells of a table row "| a | b |".
std::vector<std::string> cellsOf(std::string_view row) {
    std::vector<std::string> cells;
    std::string text = trimmed(row);
    if (text.starts_with('|')) {
        text.erase(0, 1);
    }
    if (text.ends_with('|')) {
        text.pop_back();
    }
    std::istringstream in(text);
    for (std::string cell; std::getline(in, cell, '|');) {
        cells.push_back(trimmed(cell));
    }
    return cells;
}

// A cell's comma-separated items without their backticks; "—" is none.
std::vector<std::string> itemsOf(const std::string& cell) {
    std::vector<std::string> items;
    std::istringstream in(cell);
    for (std::string item; std::getline(in, item, ',');) {
        std::erase(item, '`');
        item = trimmed(item);
        if (!item.empty() && item != "—") {
            items.push_back(item);
        }
    }
    return items;
}

std::string joined(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

bool holdsSources(const fs::path& folder) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file() && isSource(it->path())) {
            return true;
        }
    }
    return false;
}

struct ReadmeRow {
    std::set<std::string> mayInclude;
    bool qt = false;
};

// Where the README's table (`readme`, the text of the file) and `table` disagree, one line each, naming
// the folder. A row of the README for a folder without sources (data, say) is no layer and may stay.
std::vector<std::string> readmeDifferences(std::string_view readme, const std::vector<Layer>& table,
                                           const fs::path& root) {
    std::vector<std::string> problems;
    std::map<std::string, ReadmeRow> rows;
    std::istringstream in{std::string(readme)};
    bool inside = false;
    bool ended = false;
    std::optional<size_t> folderColumn;
    std::optional<size_t> includeColumn;
    for (std::string line; !ended && std::getline(in, line);) {
        if (!inside) {
            inside = trimmed(line).starts_with(kReadmeBegin);
            continue;
        }
        ended = trimmed(line).starts_with(kReadmeEnd);
        if (ended || !trimmed(line).starts_with('|')) {
            continue;
        }
        const std::vector<std::string> cells = cellsOf(line);
        if (!folderColumn) {
            for (size_t i = 0; i < cells.size(); ++i) {
                if (cells[i] == "Folder") {
                    folderColumn = i;
                } else if (cells[i] == "May include") {
                    includeColumn = i;
                }
            }
            if (!folderColumn || !includeColumn) {
                return {"README.md's layer table has no \"Folder\" and \"May include\" columns: " + line};
            }
            continue;
        }
        if (line.find_first_not_of("|-: ") == std::string::npos) {
            continue;  // the line under the header
        }
        if (cells.size() <= std::max(*folderColumn, *includeColumn)) {
            problems.push_back("README.md's layer table has a row without its cells: " + line);
            continue;
        }
        ReadmeRow row;
        for (std::string& item : itemsOf(cells[*includeColumn])) {
            if (item == "Qt") {
                row.qt = true;
            } else {
                row.mayInclude.insert(std::move(item));
            }
        }
        for (const std::string& folder : itemsOf(cells[*folderColumn])) {
            if (!rows.emplace(folder, row).second) {
                problems.push_back(folder + ": README.md's table has two rows for it");
            }
        }
    }
    if (!ended) {
        return {"README.md has no layer table between a line \"" + std::string(kReadmeBegin) +
                " ... -->\" and a line \"" + std::string(kReadmeEnd) + " -->\""};
    }
    for (const Layer& layer : table) {
        const auto found = rows.find(layer.folder);
        if (found == rows.end()) {
            problems.push_back(layer.folder + ": README.md's table has no row for it");
            continue;
        }
        const ReadmeRow& row = found->second;
        std::set<std::string> onlyReadme;
        std::set<std::string> onlyLayers;
        std::ranges::set_difference(row.mayInclude, layer.mayInclude,
                                    std::inserter(onlyReadme, onlyReadme.end()));
        std::ranges::set_difference(layer.mayInclude, row.mayInclude,
                                    std::inserter(onlyLayers, onlyLayers.end()));
        if (row.qt && !layer.qt) {
            onlyReadme.insert("Qt");
        } else if (layer.qt && !row.qt) {
            onlyLayers.insert("Qt");
        }
        if (!onlyReadme.empty()) {
            problems.push_back(layer.folder + ": README.md says it may include " + joined(onlyReadme) +
                               ", the layers' table does not");
        }
        if (!onlyLayers.empty()) {
            problems.push_back(layer.folder + ": the layers' table lets it include " + joined(onlyLayers) +
                               ", README.md does not say so");
        }
        rows.erase(found);
    }
    for (const auto& [folder, row] : rows) {
        if (!fs::is_directory(root / folder)) {
            problems.push_back(folder + ": README.md's table has a row for it, and there is no such folder");
        } else if (holdsSources(root / folder)) {
            problems.push_back(folder + ": README.md's table has a row for it, the layers' table has none");
        }
    }
    return problems;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(IncludeDirections, EveryIncludePointsDownTheLayers) {
    const std::vector<Violation> violations = checkTree(TAVRINEL_SOURCE_ROOT);
    for (const Violation& violation : violations) {
        ADD_FAILURE_AT(violation.file.c_str(), violation.line) << violation.what;
    }
}

TEST(IncludeDirections, EveryFolderOfSourcesHasARow) {
    const fs::path root = TAVRINEL_SOURCE_ROOT;
    for (const char* top : {"src", "engine", "tools"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top)) {
            if (entry.is_regular_file() && isSource(entry.path())) {
                const std::string relative = fs::relative(entry.path(), root).generic_string();
                EXPECT_NE(layerOf(relative), nullptr) << relative << " is in no layer of the table";
            }
        }
    }
}

TEST(IncludeDirections, TheReadmeTableSaysTheSame) {
    const fs::path root = TAVRINEL_SOURCE_ROOT;
    for (const std::string& problem : readmeDifferences(readFile(root / "README.md"), layers(), root)) {
        ADD_FAILURE() << problem;
    }
}

// The check itself, over a small made-up tree: what it must catch and what it must let through.
TEST(IncludeDirections, CatchesAWrongIncludeWithItsFileAndLine) {
    struct Case {
        const char* file;
        const char* text;
        int wrongLine;  // 0: nothing wrong
    };
    const Case cases[] = {
        {"src/platform/a.cpp", "#include \"platform/a.h\"\n#include \"a.h\"\n#include <vector>\n", 0},
        {"src/platform/b.cpp", "#include <vector>\n#include \"service/store_call.h\"\n", 2},
        {"src/ui/toolkit/c.cpp", "#include \"ui/toolkit/d.h\"\n\n#include \"ui/CFrameWnd.h\"\n", 3},
        {"src/ui/c.cpp", "#include \"ui/toolkit/d.h\"\n#include \"state/CGlobal.h\"\n#include <QWidget>\n",
         0},
        {"src/download/e.cpp", "#include \"xldl/xldl.h\"\n#include <QString>\n", 2},
        {"src/download/f.cpp", "  #  include \"ui/CGameDownload.h\"\n", 1},
        {"src/store/g.cpp", "#include \"gadgets/thing.h\"\n", 1},
        {"engine/src/h.cpp", "#include \"xldl/xldl.h\"\n#include \"platform/unique_fd.h\"\n", 2},
        {"tools/devstore/i.cpp", "#include \"service/json_mapping.h\"\n#include \"state/CGlobal.h\"\n", 2},
    };
    for (const Case& c : cases) {
        testing_support::TempDir root;
        fs::create_directories((root.path() / c.file).parent_path());
        std::ofstream(root.path() / c.file) << c.text;
        const std::vector<Violation> violations = checkTree(root.path());
        if (c.wrongLine == 0) {
            EXPECT_TRUE(violations.empty())
                << c.file << ": " << (violations.empty() ? "" : violations[0].what);
        } else {
            ASSERT_EQ(violations.size(), 1u) << c.file;
            EXPECT_EQ(violations[0].file, fs::path(c.file));
            EXPECT_EQ(violations[0].line, c.wrongLine) << c.file;
        }
    }
}

// The comparison itself, over a made-up README and tree: what it must catch and what it must let through.
TEST(IncludeDirections, TellsWhereTheReadmeTableDiffers) {
    const std::vector<Layer> table = {{"src/low", {}}, {"src/high", {"low"}, true}};
    testing_support::TempDir root;
    for (const char* file : {"src/low/a.cpp", "src/high/b.h", "src/extra/c.cpp", "data/notes.txt"}) {
        fs::create_directories((root.path() / file).parent_path());
        std::ofstream(root.path() / file) << "\n";
    }
    const std::string header = "| Folder | Target | May include |\n|---|---|---|\n";
    const std::string low = "| `src/low` | `low` | — |\n";
    const std::string high = "| `src/high` | `high` | `low`, Qt |\n";
    const auto readme = [&](const std::string& rows) {
        return "# Title\n\n<!-- layers: begin -->\n" + header + rows + "<!-- layers: end -->\n\nMore.\n";
    };
    struct Case {
        std::string readme;
        std::vector<std::string> said;  // what the one problem names; none for a README that agrees
    };
    const Case cases[] = {
        {readme(low + high), {}},
        {readme("| `src/low`, `data` | `low` | — |\n" + high), {}},
        {readme(low + "| `src/high` | `high` | `low` |\n"), {"src/high", "lets it include Qt"}},
        {readme(low + "| `src/high` | `high` | `low`, `tasks`, Qt |\n"), {"src/high", "may include tasks"}},
        {readme(low + "| `src/high` | `high` | Qt |\n"), {"src/high", "lets it include low"}},
        {readme("| `src/low` | `low` | Qt |\n" + high), {"src/low", "may include Qt"}},
        {readme(high), {"src/low", "no row"}},
        {readme(low + high + low), {"src/low", "two rows"}},
        {readme(low + high + "| `src/extra` | `x` | — |\n"), {"src/extra", "the layers' table has none"}},
        {readme(low + high + "| `src/gone` | `x` | — |\n"), {"src/gone", "no such folder"}},
        {"# Title\n\n" + header + low + high, {"no layer table"}},
        {"<!-- layers: begin -->\n| Path | Needs |\n|---|---|\n" + low + "<!-- layers: end -->\n",
         {"\"Folder\""}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> problems = readmeDifferences(c.readme, table, root.path());
        if (c.said.empty()) {
            EXPECT_TRUE(problems.empty()) << c.readme << (problems.empty() ? "" : problems[0]);
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << c.readme;
        for (const std::string& part : c.said) {
            EXPECT_NE(problems[0].find(part), std::string::npos) << problems[0] << "\nshould name " << part;
        }
    }
}

}  // namespace
