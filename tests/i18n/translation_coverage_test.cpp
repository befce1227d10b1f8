// The English translation against the program's texts. A text the user sees that has no finished English
// fails here: one written into a window's code or a layout without going through the translation, one
// that goes through it but was never translated, and one whose translation lupdate would mark unfinished
// because its Chinese changed.
#include "support/temp_home.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = TAVRINEL_SOURCE_DIR;

struct Message {
    std::string context;
    std::string source;
    // Empty when the translation is finished and says something in each of its forms.
    std::string fault;
};

// The text of the element the reader is on, up to its end. lupdate writes a control character of a text
// (a carriage return) as <byte value="xd"/>, which is taken back here.
QString elementText(QXmlStreamReader& xml) {
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement() && xml.name() == u"byte") {
            const QString value = xml.attributes().value(QStringLiteral("value")).toString();
            bool ok = false;
            const uint code = value.startsWith(u'x') ? value.mid(1).toUInt(&ok, 16) : value.toUInt(&ok, 10);
            if (ok) {
                text += QChar(code);
            }
            xml.skipCurrentElement();
        } else if (xml.isEndElement()) {
            break;
        }
    }
    return text;
}

// The messages of a translation file.
std::vector<Message> readTranslation(const fs::path& file) {
    QFile in(QString::fromStdString(file.string()));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file;
    QXmlStreamReader xml(&in);
    std::vector<Message> messages;
    std::string context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == u"name") {
            context = xml.readElementText().toStdString();
        } else if (xml.name() == u"message") {
            Message message{context, {}, "no translation"};
            while (xml.readNextStartElement()) {
                if (xml.name() == u"source") {
                    message.source = elementText(xml).toStdString();
                } else if (xml.name() == u"translation") {
                    const QString type = xml.attributes().value(QStringLiteral("type")).toString();
                    QStringList forms;
                    QString text;
                    while (!xml.atEnd() && !xml.isEndElement()) {
                        xml.readNext();
                        if (xml.isCharacters()) {
                            text += xml.text();
                        } else if (xml.isStartElement() && xml.name() == u"numerusform") {
                            forms.push_back(elementText(xml));
                        }
                    }
                    if (forms.isEmpty()) {
                        forms.push_back(text);
                    }
                    const bool saysSomething =
                        std::all_of(forms.begin(), forms.end(),
                                    [](const QString& form) { return !form.trimmed().isEmpty(); });
                    message.fault = !type.isEmpty() ? "marked " + type.toStdString()
                                    : saysSomething ? std::string()
                                                    : "empty";
                } else {
                    xml.skipCurrentElement();
                }
            }
            messages.push_back(message);
        }
    }
    EXPECT_FALSE(xml.hasError()) << file << ": " << xml.errorString().toStdString();
    return messages;
}

// Whether a text is written in the language of the program's texts (it has Chinese in it).
bool isChinese(const std::string& text) {
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // U+4E00 to U+9FFF, and the full-width punctuation the texts use, are E4 to E9 and EF lead bytes.
        if (lead >= 0xE4 && lead <= 0xE9) {
            return true;
        }
    }
    return false;
}

// The string literals of C++ code outside its comments, adjacent ones joined as the compiler joins
// them, with their escapes read.
std::vector<std::string> stringLiterals(const std::string& code) {
    std::vector<std::string> literals;
    bool joinNext = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        const char next = i + 1 < code.size() ? code[i + 1] : '\0';
        if (c == '/' && next == '/') {
            i = code.find('\n', i);
            if (i == std::string::npos) {
                break;
            }
        } else if (c == '/' && next == '*') {
            i = code.find("*/", i + 2);
            if (i == std::string::npos) {
                break;
            }
            ++i;
        } else if (c == '\'') {
            for (++i; i < code.size() && code[i] != '\''; ++i) {
                i += code[i] == '\\' ? 1 : 0;
            }
        } else if (c == 'R' && next == '"') {
            const std::size_t open = code.find('(', i);
            const std::string close = ")" + code.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = code.find(close, open);
            literals.push_back(code.substr(open + 1, end - open - 1));
            i = end + close.size() - 1;
            joinNext = false;
        } else if (c == '"') {
            std::string text;
            for (++i; i < code.size() && code[i] != '"'; ++i) {
                if (code[i] == '\\' && i + 1 < code.size()) {
                    const char escaped = code[++i];
                    text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped == 'r' ? '\r' : escaped;
                } else {
                    text += code[i];
                }
            }
            if (joinNext && !literals.empty()) {
                literals.back() += text;
            } else {
                literals.push_back(text);
            }
            joinNext = true;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c)) && c != '"') {
            joinNext = false;
        }
    }
    return literals;
}

// The translation file as lupdate leaves it after reading the program's texts again, as the build's
// update_translations does; made on a copy, the file itself stays as it is.
std::vector<Message> translationAfterUpdate(const fs::path& copy) {
    fs::copy_file(TAVRINEL_TRANSLATION, copy);
    QStringList arguments = QString::fromUtf8(TAVRINEL_LUPDATE_OPTIONS).split(QLatin1Char(' '));
    arguments << QStringLiteral("-silent") << QStringLiteral("@" TAVRINEL_TRANSLATED_SOURCES)
              << QStringLiteral("-ts") << QString::fromStdString(copy.string());
    QProcess lupdate;
    lupdate.start(QStringLiteral(TAVRINEL_LUPDATE), arguments);
    EXPECT_TRUE(lupdate.waitForFinished(120'000));
    EXPECT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
    return readTranslation(copy);
}

std::set<std::string> sourcesOf(const std::vector<Message>& messages) {
    std::set<std::string> sources;
    for (const Message& message : messages) {
        sources.insert(message.source);
    }
    return sources;
}

TEST(Translation, EveryTextTheProgramTranslatesHasAFinishedEnglishTranslation) {
    const testing_support::TempDir folder;
    const std::vector<Message> messages = translationAfterUpdate(folder.path() / "tavrinel2_en.ts");
    EXPECT_FALSE(messages.empty());
    for (const Message& message : messages) {
        EXPECT_EQ(message.fault, "") << message.context << ": " << message.source;
    }
    // The file kept in the sources is the one lupdate makes: nothing added, nothing gone.
    const std::vector<Message> kept = readTranslation(TAVRINEL_TRANSLATION);
    EXPECT_EQ(sourcesOf(kept), sourcesOf(messages)) << "run the build's update_translations";
}

// Chinese in the windows' code that is not in the translation is a text that does not go through it.
TEST(Translation, EveryChineseTextOfTheWindowsCodeIsInTheTranslation) {
    // Texts that stay Chinese on purpose, and why.
    const std::map<std::string, std::string> untranslated = {
        // The heading of what the user pastes into the store's service chat, read by its Chinese staff.
        {"用户数据：\r\n", "for the store's service"},
        // The start-up error on standard error, written when there is no display and no application.
        {"错误: ", "before the application exists"},
    };
    const std::set<std::string> translated = sourcesOf(readTranslation(TAVRINEL_TRANSLATION));
    for (const char* folder : {"src/ui", "src/app"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
            const std::string extension = entry.path().extension().string();
            const std::string file = entry.path().lexically_relative(kSource).string();
            if (extension != ".cpp" && extension != ".h") {
                continue;
            }
            for (const std::string& literal : stringLiterals(testing_support::readFile(entry.path()))) {
                if (isChinese(literal) && untranslated.count(literal) == 0) {
                    EXPECT_EQ(translated.count(literal), 1u) << file << ": " << literal;
                }
            }
        }
    }
}

// The layouts' texts are translated in the context of their file, where the toolkit looks them up.
TEST(Translation, EveryChineseTextOfTheLayoutsIsInTheTranslationUnderItsFile) {
    std::set<std::pair<std::string, std::string>> translated;
    for (const Message& message : readTranslation(TAVRINEL_TRANSLATION)) {
        translated.emplace(message.context, message.source);
    }
    int layouts = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSource / "src/skin")) {
        if (entry.path().extension() != ".xml") {
            continue;
        }
        ++layouts;
        const std::string file = entry.path().lexically_relative(kSource / "src/skin").generic_string();
        QXmlStreamReader xml(QByteArray::fromStdString(testing_support::readFile(entry.path())));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) {
                continue;
            }
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                const std::string value = attribute.value().toString().toStdString();
                if (isChinese(value)) {
                    EXPECT_EQ(translated.count({file, value}), 1u)
                        << file << " " << attribute.name().toString().toStdString() << "=\"" << value << "\"";
                }
            }
        }
        EXPECT_FALSE(xml.hasError()) << file;
    }
    EXPECT_GT(layouts, 0);
}

// The literal reader itself, on the shapes the sources have.
TEST(Translation, LiteralsAreReadOutsideCommentsAndJoinedAsTheCompilerJoinsThem) {
    const struct {
        const char* code;
        std::vector<std::string> literals;
    } cases[] = {
        {R"(f("甲"); // "乙")", {"甲"}},    {R"(/* "乙" */ f("甲\n"))", {"甲\n"}},
        {"f(\"甲\"\n  \"乙\");", {"甲乙"}}, {R"(f("a", "b"))", {"a", "b"}},
        {R"(c = '"'; f("甲"))", {"甲"}},    {R"(f(R"x(原")文)x"))", {R"(原")文)"}},
        {R"(f("\"引\""))", {R"("引")"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stringLiterals(c.code), c.literals) << c.code;
    }
}

}  // namespace
