// The peer of the startup benchmark: a Qt program that shows one empty window of the client's size and,
// once it has been painted, reports like the client's first-paint probe (TAVRINEL_FIRST_PAINT) and quits.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

class FirstPaint : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (painted_) {
            return;
        }
        painted_ = true;
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const long long unixNs = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
        QTimer::singleShot(0, [unixNs] {
            if (const char* report = std::getenv("TAVRINEL_FIRST_PAINT")) {
                std::ofstream(report)
                    << "first_paint unix_ns=" << unixNs << " rss_kb=" << residentKilobytes() << std::endl;
            }
            QCoreApplication::quit();
        });
    }

private:
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    FirstPaint window;
    window.resize(1120, 720);
    window.show();
    return application.exec();
}
