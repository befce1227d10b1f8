/*
 * Picks the serial number and model of one drive from three kinds of sources, tried in a fixed
 * order. Fixed-width fields and free text are each cleaned by their own rule, then both must pass
 * the same test on the serial before they are kept. The first drive to pass ends the search. A
 * kind that answered without a qualifying drive also ends it, with empty texts.
 */
#include "identity/disk_identity.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace identity {

namespace {

// The buffers these texts were kept in held 1023 characters and a NUL.
constexpr size_t kBufferLimit = 1023;

std::string wordsText(const IdentifyBlock& block, size_t first, size_t count) {
    std::string text;
    for (size_t i = first; i < first + count; ++i) {
        // The first character of each pair sits in the high byte, so the word 0x4142 gives "AB".
        text.push_back(static_cast<char>(block[i] >> 8));
        text.push_back(static_cast<char>(block[i] & 0xFF));
    }
    return text;
}

bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string trimTrailing(std::string text) {
    while (!text.empty() && isBlank(text.back()))
        text.pop_back();
    return text;
}

std::string trimBoth(std::string text) {
    text = trimTrailing(std::move(text));
    size_t first = 0;
    while (first < text.size() && isBlank(text[first]))
        ++first;
    return text.substr(first);
}

std::string fixedWidth(std::string text, size_t width) {
    // resize works both ways: a short text is padded with spaces and a longer one is cut to the
    // width.
    text.resize(width, ' ');
    return text;
}

// Printable characters up to the first NUL; any other character makes the text empty.
std::string printableText(std::string_view raw) {
    // Without a NUL, find returns npos and substr keeps the whole text.
    raw = raw.substr(0, raw.find('\0'));
    for (char c : raw) {
        if (std::isprint(static_cast<unsigned char>(c)) == 0)
            return {};
    }
    return std::string(raw);
}

bool opensWithLetterOrDigit(const std::string& serial) {
    const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    // The padding makes indexes 0 and 19 valid for short serials. A ten-character serial has a
    // space at index 19, so its first character alone decides.
    const std::string padded = fixedWidth(serial, 20);
    return alnum(padded[0]) || alnum(padded[19]);
}

DiskIdentity stored(std::string serial, std::string model) {
    serial.resize(std::min(serial.size(), kBufferLimit));
    model.resize(std::min(model.size(), kBufferLimit));
    return {std::move(serial), std::move(model)};
}

}  // namespace

DriveIdentityFields identifyFields(const IdentifyBlock& block) {
    return {wordsText(block, 10, 10), wordsText(block, 27, 20)};
}

std::optional<DiskIdentity> qualifyIdentity(const DriveIdentityFields& fields) {
    const std::string serial = fixedWidth(fields.serial, 20);
    if (!opensWithLetterOrDigit(serial))
        return std::nullopt;
    return stored(trimTrailing(serial), trimTrailing(fixedWidth(fields.model, 40)));
}

std::optional<DiskIdentity> qualifyText(const DriveText& text) {
    // An unprintable character empties the serial, and twenty spaces then fail the test, so the
    // drive is passed over. The same in the model only leaves the model empty.
    std::string serial = trimBoth(printableText(text.serial));
    if (!opensWithLetterOrDigit(serial))
        return std::nullopt;
    return stored(std::move(serial), trimBoth(printableText(text.model)));
}

DiskIdentity diskIdentity(const IMachineSources& sources) {
    const auto identify = sources.ataIdentifyBlocks();
    if (!identify.empty()) {
        for (const auto& block : identify) {
            if (auto found = qualifyIdentity(identifyFields(block)))
                return *found;
        }
        return {};
    }

    // A controller counts as answering when it reports a model.
    bool answered = false;
    for (const auto& controller : sources.nvmeControllers()) {
        // The empty check must come before front(). A controller whose model starts with a NUL is
        // passed over and does not keep the other drives from being tried.
        if (controller.model.empty() || controller.model.front() == '\0')
            continue;
        answered = true;
        if (auto found = qualifyIdentity(controller))
            return *found;
    }
    if (answered)
        return {};

    for (const auto& drive : sources.otherDrives()) {
        if (auto found = qualifyText(drive))
            return *found;
    }
    return {};
}

}  // namespace identity
