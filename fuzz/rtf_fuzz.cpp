// The RTF reader, and the rich edit's document built from what it read.
#include "ui/toolkit/rtf_reader.h"
#include "ui/toolkit/ui_application.h"

#include <QTextCursor>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EnsureUiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const RtfDocument read = ReadRtf(std::string_view(reinterpret_cast<const char*>(data), size));
    QTextDocument document;
    QTextCursor cursor(&document);
    InsertRtf(cursor, read);
    return 0;
}
