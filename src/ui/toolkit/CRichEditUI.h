#pragma once

#include "ui/toolkit/CControlUI.h"

#include <string>

class QTextCursor;
class QTextEdit;
struct RtfDocument;

// A scrolling rich-text view (read-only unless "readonly" is false) in the skin's colours. Positions
// count UTF-16 units, as the selection of a text editor does.
class CRichEditUI : public CControlUI {
public:
    std::string_view GetClass() const override { return "RichEditUI"; }
    bool IsKindOf(std::string_view kind) const override {
        return kind == "RichEdit" || CControlUI::IsKindOf(kind);
    }

    std::string GetText() const override;
    void SetText(std::string_view text) override;
    // Characters in the document, not counting the final paragraph end.
    long GetTextLength() const;
    // An empty selection where start == end; positions past the end stop at the end.
    void SetSel(long start, long end);
    void GetSel(long& start, long& end) const;
    // Replaces the selection with plain text, or with a document read by our RTF reader.
    void ReplaceSel(std::string_view text);
    void ReplaceSelWithRtf(const RtfDocument& document);
    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

    void SetAttribute(std::string_view name, std::string_view value) override;

protected:
    QWidget* CreateWidget() override;
    void PaintText(QPainter&, const QRect&) override {}

private:
    QTextEdit* Editor() const;
    void ApplyLook();
    void ApplyLookTo(QTextEdit& editor);
    void KeepViewWhileSelecting(const QTextCursor& cursor);

    bool readOnly_ = true;
    std::uint32_t textColor_ = 0;
    int font_ = -1;
    QMargins inset_{4, 4, 4, 4};
};
