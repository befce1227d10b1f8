#include "ui/CMessage.h"

#include "platform/ascii_case.h"
#include "service/debug_output.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/ui_clock.h"
#include "ui/toolkit/ui_text.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

#include <algorithm>

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
// Space kept above and below a text that fills its room.
constexpr int kTextMargin = 16;
// A message is read at a glance: a longer one (a store's refusal can be pages) shows its beginning.
constexpr int kMostLines = 15;
// Kept free above and below a dialog as tall as the screen allows.
constexpr int kScreenMargin = 24;

// `text` as lines of at most `width`, broken at word boundaries where it can and anywhere a word is too
// long for a line, as many as there are up to `mostLines`; `cut` tells whether more would follow.
QStringList wrappedLines(const QString& text, const QFont& font, int width, int mostLines, bool& cut) {
    QString flowing = text;
    flowing.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flowing, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    cut = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (lines.size() == mostLines) {
            cut = true;
            break;
        }
        line.setLineWidth(width);
        QString piece = flowing.mid(line.textStart(), line.textLength());
        while (!piece.isEmpty() && (piece.back().isSpace() || piece.back() == QChar::LineSeparator)) {
            piece.chop(1);
        }
        lines.push_back(piece);
    }
    layout.endLayout();
    return lines;
}

// What the dialog shows of `text` in lines of `width`: the text itself when it fits in `mostLines`
// lines broken at word boundaries; otherwise those lines with the breaks made, and when even that is
// too long, the first `mostLines` of them, the last ending in "…".
QString fittedText(const QString& text, const QFont& font, int width, int mostLines, bool& cut) {
    const QStringList lines = wrappedLines(text, font, width, mostLines, cut);
    const QFontMetrics metrics(font);
    if (!cut && metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).width() <= width) {
        return text;
    }
    QStringList shown = lines;
    if (cut && !shown.isEmpty()) {
        QString& last = shown.back();
        const QString ellipsis = QStringLiteral("…");
        while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > width) {
            last.chop(last.size() >= 2 && last.back().isLowSurrogate() ? 2 : 1);
        }
        last += ellipsis;
    }
    return shown.join(QLatin1Char('\n'));
}

}  // namespace

CMessage::CMessage(Kind kind, std::string text, EscapeMeans escape)
    : CDialogBase(kind == Kind::Prompt ? "PromptDlg.xml" : "MessageDlg.xml"),
      text_(std::move(text)),
      escape_(escape),
      createdAt_(SteadyNowNanoseconds()) {}

void CMessage::InitDialog() {
    output_ = FindControl("Output");
    if (output_ != nullptr) {
        output_->SetText(ShownText());
        FitText();
    }
    SetTimer(kLimitTimer, 100);
}

std::string CMessage::ShownText() const {
    return UiText(kMessageContext, text_.c_str());
}

void CMessage::RetranslateUi() {
    FitText();
}

void CMessage::FitText() {
    auto* label = dynamic_cast<CLabelUI*>(output_);
    QWidget* window = GetWidget();
    if (label == nullptr || window == nullptr) {
        return;
    }
    const QRect room = label->GetPos().marginsRemoved(label->GetTextPadding());
    if (room.width() <= 0) {
        return;
    }
    const QFont font = paintManager_.GetFont(label->GetFont());
    const QFontMetrics metrics(font);
    // The dialog grows with its text, but never past the screen: its button stays on it.
    const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen != nullptr ? screen->availableGeometry().height() : 768;
    const int rest = window->height() - room.height();
    const int lineRoom = screenHeight - 2 * kScreenMargin - rest - 2 * kTextMargin;
    const int mostLines = std::clamp(lineRoom / std::max(1, metrics.lineSpacing()), 1, kMostLines);
    bool cut = false;
    const std::string text = ShownText();
    const QString shown = fittedText(QString::fromStdString(text), font, room.width(), mostLines, cut);
    if (cut) {
        // The user sees the beginning; whoever looks into it later finds the whole.
        writeDebugOutput("message cut to fit its dialog, in full: " + text);
    }
    label->SetText(shown.toStdString());
    const int needed =
        metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap | Qt::AlignHCenter, shown)
            .height() +
        2 * kTextMargin;
    if (needed > room.height()) {
        ResizeClient(window->width(), window->height() + needed - room.height());
    }
}

void CMessage::OnClick(TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    if (equalsIgnoringCase(name, "closebtn") || equalsIgnoringCase(name, "cancel_btn")) {
        Close(IDNO);
    } else if (equalsIgnoringCase(name, "confirm_btn")) {
        Close(IDYES);
    }
}

LRESULT CMessage::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& handled) {
    handled = false;
    if (uMsg == WM_TIMER && wParam == kLimitTimer) {
        handled = true;
        const std::int64_t seconds = (SteadyNowNanoseconds() - createdAt_) / kNanosecondsPerSecond;
        if (seconds > kLimitSeconds) {
            KillTimer(kLimitTimer);
            Close(IDNO);
        }
    } else if (uMsg == WM_KEYDOWN && wParam == VK_ESCAPE) {
        handled = true;
        Close(escape_ == EscapeMeans::Confirm ? IDYES : IDNO);
    } else if (uMsg == WM_CLOSE) {
        KillTimer(kLimitTimer);
    }
    return 0;
}

UINT ShowMessage(const std::string& text, HWND owner) {
    return CDialogBase::RunModal(new CMessage(CMessage::Kind::Message, text), owner, "msgframe");
}

UINT AskConfirm(const std::string& text, HWND owner, EscapeMeans escape) {
    return CDialogBase::RunModal(new CMessage(CMessage::Kind::Prompt, text, escape), owner, "msgframe");
}
