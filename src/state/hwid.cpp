#include "state/hwid.h"

#include <QByteArray>
#include <QCryptographicHash>

// Qt's own MD5: the program loads QtCore anyway, while OpenSSL's first digest would load and configure
// libcrypto on the start-up path before the user identifier is known.
std::string md5Hex(std::string_view bytes) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Md5);
    if (digest.size() != 16) {
        return {};
    }
    return digest.toHex().toStdString();
}

std::string deriveHwid(std::string& userInfo) {
    userInfo += kUserInfoSuffix;
    return md5Hex(userInfo);
}
