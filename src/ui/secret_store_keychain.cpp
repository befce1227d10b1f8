// The desktop's secret store through qtkeychain: the Secret Service (GNOME Keyring, KeePassXC and the
// like) over libsecret, or KWallet on KDE.

#include "ui/secret_store.h"

#include <qt6keychain/keychain.h>

#include <QObject>
#include <QString>

#include <utility>

std::unique_ptr<SecretStore> MakeDesktopSecretStore();

namespace {

const QString kService = QStringLiteral("Tavrinel2");
const QString kProxyPasswordKey = QStringLiteral("proxy-password");

class KeychainSecretStore : public SecretStore {
public:
    void readProxyPassword(std::function<void(bool found, std::optional<std::string> secret)> done) override {
        auto* job = new QKeychain::ReadPasswordJob(kService);
        job->setKey(kProxyPasswordKey);
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, job,
                         [done = std::move(done)](QKeychain::Job* ended) {
                             const auto* read = static_cast<QKeychain::ReadPasswordJob*>(ended);
                             switch (read->error()) {
                                 case QKeychain::NoError:
                                     done(true, read->textData().toStdString());
                                     break;
                                 case QKeychain::EntryNotFound:
                                     done(true, std::nullopt);
                                     break;
                                 default:
                                     // No secret store, or one that stayed locked: the password is the
                                     // session's alone.
                                     done(false, std::nullopt);
                                     break;
                             }
                         });
        job->start();
    }

    void keepProxyPassword(const std::string& secret, std::function<void(bool kept)> done) override {
        QKeychain::Job* job = nullptr;
        if (secret.empty()) {
            job = new QKeychain::DeletePasswordJob(kService);
        } else {
            auto* write = new QKeychain::WritePasswordJob(kService);
            write->setTextData(QString::fromStdString(secret));
            job = write;
        }
        job->setKey(kProxyPasswordKey);
        job->setAutoDelete(true);
        QObject::connect(
            job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job* ended) {
                // Nothing to remove is as good as removed.
                done(ended->error() == QKeychain::NoError || ended->error() == QKeychain::EntryNotFound);
            });
        job->start();
    }
};

}  // namespace

std::unique_ptr<SecretStore> MakeDesktopSecretStore() {
    return std::make_unique<KeychainSecretStore>();
}
