/*
 * Appends a text or RTF file to a rich edit. The file is opened and checked before the control is
 * touched, then the name's ending selects how the content is converted and inserted.
 */
#include "ui/toolkit/load_rich_text.h"

#include "platform/fd_io.h"
#include "platform/unique_fd.h"
#include "ui/toolkit/CRichEditUI.h"
#include "ui/toolkit/rtf_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// A read that fails ends the document where it stopped, as the end of the file would.
std::string contentOf(int fd) {
    std::string content;
    readAll(fd, content);
    return content;
}

// Both "\r\n" and a lone '\r' become one '\n': "a\r\nb\rc" gives "a\nb\nc".
std::string withLineFeeds(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                continue;
            }
            out += '\n';
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

bool LoadRichText(CRichEditUI* edit, const std::filesystem::path& fileName) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer; the check below then turns
    // away whatever is not a regular file.
    UniqueFd file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file) {
        return false;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    if (edit == nullptr) {
        return true;
    }
    const long end = edit->GetTextLength();
    // Start and end are equal, so nothing is selected and the replacement adds text instead of
    // overwriting any.
    edit->SetSel(end + 1, end + 1);

    const std::string name = fileName.native();
    const std::string ending = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
    if (ending == ".txt") {
        edit->ReplaceSel(withLineFeeds(contentOf(file.get())));
    } else if (ending == ".rtf") {
        edit->ReplaceSelWithRtf(ReadRtf(contentOf(file.get())));
    }
    return true;
}
