#include "ui/toolkit/ui_application.h"

#include "i18n/language.h"
#include "ui/toolkit/ui_text.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QString>
#include <QStyleOption>
#include <QToolTip>

#include <fontconfig/fontconfig.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

namespace {

std::thread fontSetup;  // started and joined on the UI thread
constexpr int kBackgroundNice = 10;

// The platform style with the skin's tooltips: a raised panel with a hairline border and room around the
// text, instead of the style's pale yellow box.
class SkinStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_PanelTipLabel) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        painter->save();
        painter->fillRect(option->rect, option->palette.toolTipBase());
        painter->setPen(QColor::fromRgba(tooltip_look::kBorder));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_ToolTipLabelFrameWidth) {
            return tooltip_look::kPadding;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

void StyleToolTips(QApplication& application) {
    // The proxy takes the style the application chose (the platform's, or one named by the user).
    application.setStyle(new SkinStyle(application.style()->name()));
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::All, QPalette::ToolTipBase, QColor::fromRgba(tooltip_look::kBackground));
    palette.setColor(QPalette::All, QPalette::ToolTipText, QColor::fromRgba(tooltip_look::kText));
    QToolTip::setPalette(palette);
    QFont font(QString::fromUtf8(tooltip_look::kFontFamily));
    font.setPixelSize(tooltip_look::kFontPixels);
    font.setHintingPreference(QFont::PreferNoHinting);
    QToolTip::setFont(font);
}

// The program's look and language, given to the application object once.
void DressApplication(QApplication& application) {
    static bool dressed = false;  // UI thread
    if (dressed) {
        return;
    }
    dressed = true;
    StyleToolTips(application);
    // Qt's own windows and dialogs (the folder chooser, message boxes, an edit's menu) speak the
    // program's language: Qt's translations for it, where the system has them.
    InstallUiLanguage(UiLanguage::Chinese);
}

}  // namespace

void StartFontSetup() {
    if (!fontSetup.joinable()) {
        // Fontconfig keeps the configuration it reads here for the whole process, and a later reader
        // (the toolkit's font database) takes it instead of reading it again.
        fontSetup = std::thread([] {
            // Wanted only once the first window is built: the threads start-up waits for come first.
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBackgroundNice);
            FcInit();
        });
    }
}

void FinishFontSetup() {
    if (fontSetup.joinable()) {
        fontSetup.join();
    }
}

QApplication* EnsureUiApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        DressApplication(*existing);
        return existing;
    }
    // The toolkit's font database would otherwise read the font configuration a second time beside the
    // thread still reading it.
    FinishFontSetup();
    static int argc = 1;
    static char name[] = "Tavrinel2";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends, as the application object of a GUI program does.
    static QApplication* application = new QApplication(argc, argv);
    DressApplication(*application);
    return application;
}

void ShowStartupError(std::string_view text) {
    EnsureUiApplication();
    QMessageBox box(QMessageBox::Question, QString::fromStdString(UiText("Startup", "错误")),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("startuperror"));
    box.exec();
}
